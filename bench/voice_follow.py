#!/usr/bin/env python3
"""Voice-follow benchmark on synthesised readings.

For every reading of the corpus: Festival reads it (tests/voice_data/say.sh,
which also reports when each word ends); `voice-tool replay --transcript`
runs the real worker on the recording (PocketSphinx with the script's
grammar, aligner, levels) and keeps what the recogniser heard; `voice-tool
align --rule=...` aligns that transcript with the described and the mended
aligner rule; a naive baseline that only ever matches the next expected token
runs on the same transcript. Every figure is printed against its budget.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUDGETS = {"within2": 95.0, "delay": 700.0, "fraction": 0.2, "ahead": 2.0, "behind": 3.0}


def run(cmd, stdin=None):
    done = subprocess.run(cmd, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd[:2])} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def reading_of(entry):
    """The sentences read aloud, each word tagged with its script word index (None: ad-libbed)."""
    script = entry["script"]
    starts, index = [], 0
    for sentence in script:
        starts.append(index)
        index += len(sentence.split())
    plan = entry["reading"]
    spoken = []  # (word text, script index or None)
    for k, sentence in enumerate(script):
        if isinstance(plan, dict) and plan.get("skip") == k:
            continue
        spoken += [(w, starts[k] + i) for i, w in enumerate(sentence.split())]
        if isinstance(plan, dict) and plan.get("insert_after") == k:
            spoken += [(w, None) for w in plan["sentence"].split()]
    words = []
    for k, sentence in enumerate(script):
        for i, w in enumerate(sentence.split()):
            words.append({"text": w, "lang": "en", "sentence_start": i == 0})
    return words, spoken


def position_at(updates, t):
    """The follow position (last word read) at time t; -1 before anything was read."""
    pos = -1
    for u in updates:
        if u["t"] > t:
            break
        if u["word"] is not None:
            pos = u["word"]
    return pos


def measure(updates, spoken, ends):
    """Figures for one reading: only spoken script words count."""
    within = ahead = behind = total = 0
    delays = []
    for (text, truth), end in zip(spoken, ends):
        if truth is None:
            continue
        total += 1
        at_end = position_at(updates, end)
        within += abs(at_end - truth) <= 2
        ahead += at_end > truth + 2
        behind += position_at(updates, end + 1000) < truth - 2
        if at_end >= truth:
            delays.append(0)
        else:
            reached = next((u["t"] for u in updates if u["t"] > end and u["word"] is not None and u["word"] >= truth),
                           None)
            if reached is not None:
                delays.append(reached - end)
    return {
        "within2": 100.0 * within / total,
        "delay": statistics.median(delays) if delays else float("inf"),
        "reached": 100.0 * len(delays) / total,
        "ahead": 100.0 * ahead / total,
        "behind": 100.0 * behind / total,
    }


def recovery(updates, spoken, ends, first_after):
    """Time from the end of spoken word `first_after` until the position is again
    within two words of the word being read (None: never)."""
    start = ends[first_after]
    checkpoints = sorted({start} | {u["t"] for u in updates if u["t"] >= start} | {e for e in ends if e >= start})
    for t in checkpoints:
        said = [truth for (_, truth), end in zip(spoken, ends) if end <= t and truth is not None]
        if said and abs(position_at(updates, t) - said[-1]) <= 2:
            return t - start
    return None


def naive_baseline(transcript, tokens):
    """Matches only the next expected token. Each hypothesis of an utterance is
    read again from where the utterance began (partials revise earlier words);
    the position never goes back."""
    pos, utterance_start, updates = 0, 0, []
    for chunk in transcript[1:]:
        heard = chunk.get("en")
        if not heard:
            continue
        words = [w for w in (re.sub(r"[^\w]", "", w.lower()) for w in heard["text"].split()) if w and w != "unk"]
        walked = utterance_start
        for w in words:
            if walked < len(tokens) and w == tokens[walked]["text"]:
                walked += 1
        if walked > pos:
            pos = walked
            updates.append({"t": chunk["t"], "word": tokens[pos - 1]["word"]})
        if heard["final"]:
            utterance_start = pos
    return updates


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--resources", "--say", "--corpus"):
        parser.add_argument(option, required=True)
    parser.add_argument("--keep", help="folder to keep the recordings and transcripts in")
    args = parser.parse_args()
    corpus = json.load(open(args.corpus))["readings"]
    work = args.keep or tempfile.mkdtemp(prefix="sp-voice-bench-")
    os.makedirs(work, exist_ok=True)

    rows, total_audio, total_wall = [], 0.0, 0.0
    for entry in corpus:
        name = entry["name"]
        words, spoken = reading_of(entry)
        wav = os.path.join(work, name + ".wav")
        timings = json_lines(run([args.say, " ".join(w for w, _ in spoken), wav]))
        if len(timings) != len(spoken):
            sys.exit(f"{name}: Festival read {len(timings)} words, the reading has {len(spoken)}")
        ends = [t["end_ms"] for t in timings]
        words_file = os.path.join(work, name + ".words.json")
        json.dump(words, open(words_file, "w"))

        started = time.monotonic()
        transcript_text = run([args.tool, "replay", "--transcript", "--words", words_file,
                               "--resources", args.resources, wav])
        wall = time.monotonic() - started
        transcript = json_lines(transcript_text)
        audio = transcript[-1]["t"] / 1000.0
        total_audio += audio
        total_wall += wall
        open(os.path.join(work, name + ".transcript.jsonl"), "w").write(transcript_text)

        tokens = json.loads(run([args.tool, "tokens"], json.dumps(words)))["tokens"]
        followers = {
            "described": json_lines(run([args.tool, "align", "--rule=described"], transcript_text)),
            "mended": json_lines(run([args.tool, "align", "--rule=mended"], transcript_text)),
            "naive": naive_baseline(transcript, tokens),
        }
        plan = entry["reading"]
        for rule, updates in followers.items():
            figures = measure(updates, spoken, ends)
            figures.update(reading=name, rule=rule, audio=audio, fraction=wall / audio)
            if isinstance(plan, dict) and "skip" in plan:
                first_after = next(i for i, (_, truth) in enumerate(spoken)
                                   if truth is not None and truth >= sum(len(s.split()) for s in entry["script"][:plan["skip"] + 1]))
                figures["recovery"] = recovery(updates, spoken, ends, first_after)
            if isinstance(plan, dict) and "insert_after" in plan:
                adlib = [i for i, (_, truth) in enumerate(spoken) if truth is None]
                last_script = spoken[adlib[0] - 1][1]
                during = [u["word"] for u in updates
                          if ends[adlib[0] - 1] < u["t"] <= ends[adlib[-1]] + 500 and u["word"] is not None]
                figures["adlib_ahead"] = max([w - last_script for w in during], default=0)
                figures["recovery"] = recovery(updates, spoken, ends, adlib[-1] + 1)
            rows.append(figures)

    print(f"voice-follow on {len(corpus)} synthesised readings, {total_audio:.0f} s of audio "
          f"(PocketSphinx, script grammar, Festival voice slt)")
    print(f"worker processing time / audio time: {total_wall / total_audio:.3f}  "
          f"(budget <= {BUDGETS['fraction']}; includes model loading)")
    header = f"{'reading':10} {'rule':10} {'within2 %':>9} {'reached %':>9} {'delay ms':>9} {'ahead %':>8} {'behind %':>9} {'recovery ms':>12} {'ad-lib ahead':>12}"
    print(header)
    print("-" * len(header))
    for r in rows:
        rec = "" if "recovery" not in r else ("never" if r["recovery"] is None else f"{r['recovery']:.0f}")
        adlib = "" if "adlib_ahead" not in r else f"{r['adlib_ahead']:+d} words"
        print(f"{r['reading']:10} {r['rule']:10} {r['within2']:9.1f} {r['reached']:9.1f} {r['delay']:9.0f} {r['ahead']:8.1f} "
              f"{r['behind']:9.1f} {rec:>12} {adlib:>12}")
    print()
    print("described: the aligner rule as written; mended: forward moves also backed by the words just heard, "
          "matched in a row (AlignerConfig::require_new_evidence); naive: the next expected word only")
    print("within2: position within two words at the word's end; reached: words the position ever reached "
          "(the delay is their median)")
    print("budgets: within2 >= 95 %, median delay <= 700 ms, ahead <= 2 %, behind <= 3 % on every reading")
    for rule in ("described", "mended", "naive"):
        mine = [r for r in rows if r["rule"] == rule]
        worst = {k: (min if k == "within2" else max)(r[k] for r in mine) for k in ("within2", "delay", "ahead", "behind")}
        verdict = all([worst["within2"] >= BUDGETS["within2"], worst["delay"] <= BUDGETS["delay"],
                       worst["ahead"] <= BUDGETS["ahead"], worst["behind"] <= BUDGETS["behind"]])
        print(f"  {rule:10} worst reading: within2 {worst['within2']:.1f} %, delay {worst['delay']:.0f} ms, "
              f"ahead {worst['ahead']:.1f} %, behind {worst['behind']:.1f} %  -> {'within budget' if verdict else 'OVER BUDGET'}")
    if args.keep:
        print(f"recordings and transcripts: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
