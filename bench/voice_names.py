#!/usr/bin/env python3
"""Voice-follow on name-dense readings: scripts full of drug, people's, place and
product names and acronyms (bench/voice_names_corpus.json), each read as
written by every voice of its language (two Festival voices in English, two
eSpeak NG voices in Spanish), replayed through `voice-tool replay` and
aligned with the worker's rule, measured as bench/voice_follow.py measures.

One row per reading and voice, then the worst reading of the readings the
recogniser was tuned on and, apart, of the held-out ones (never tuned on),
each against the budgets.
"""
import argparse
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_follow import json_lines, measure, reading_of, replay, run  # noqa: E402

BUDGETS = {"within2": 95.0, "ahead": 2.0}


def speak(args, voice, text, wav):
    """Synthesises `text` with one voice of the corpus; the word timings."""
    if voice["synth"] == "festival":
        return json_lines(run([args.say, text, wav, "1", "0", voice["voice"]]))
    return json_lines(run([args.say_espeak, text, wav, "--voice", voice["voice"],
                           "--rate", str(voice["rate"])]))


def follow(args, entry, voice, work):
    """The figures of one reading by one voice."""
    words, spoken = reading_of(dict(entry, reading="as written"))
    name = f"{entry['name']}.{voice['name']}"
    wav = os.path.join(work, name + ".wav")
    timings = speak(args, voice, " ".join(w for w, _ in spoken), wav)
    if len(timings) != len(spoken):
        sys.exit(f"{name}: the synthesiser read {len(timings)} words, the reading has {len(spoken)}")
    words_file = os.path.join(work, name + ".words.json")
    json.dump(words, open(words_file, "w"))
    transcript, _ = replay(args, words_file, wav, "on")
    open(os.path.join(work, name + ".transcript.jsonl"), "w").write(transcript)
    updates = json_lines(run([args.tool, "align", "--rule=mended"], transcript))
    figures = measure(updates, spoken, [t["end_ms"] for t in timings])
    figures.update(reading=entry["name"], voice=voice["name"], lang=entry["lang"],
                   held_out=entry.get("held_out", False))
    return figures


def print_worst(rows, label):
    if not rows:
        return
    within = min(rows, key=lambda r: r["within2"])
    ahead = max(rows, key=lambda r: r["ahead"])
    verdict = within["within2"] >= BUDGETS["within2"] and ahead["ahead"] <= BUDGETS["ahead"]
    print(f"  {label:9} worst within2 {within['within2']:5.1f} % ({within['reading']}, {within['voice']}), "
          f"worst ahead {ahead['ahead']:4.1f} % ({ahead['reading']}, {ahead['voice']})"
          f"  -> {'within budget' if verdict else 'OVER BUDGET'}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--resources", "--say", "--say-espeak", "--corpus"):
        parser.add_argument(option, required=True)
    parser.add_argument("--keep", help="folder to keep the recordings and transcripts in")
    parser.add_argument("--only", help="only the readings of this name")
    args = parser.parse_args()
    corpus = json.load(open(args.corpus))
    work = args.keep or tempfile.mkdtemp(prefix="sp-voice-names-")
    os.makedirs(work, exist_ok=True)

    rows = []
    for entry in corpus["readings"]:
        if args.only and entry["name"] != args.only:
            continue
        for voice in corpus["voices"][entry["lang"]]:
            rows.append(follow(args, entry, voice, work))

    print(f"voice-follow on {len(rows)} name-dense readings (PocketSphinx, the worker's rule, mended)")
    header = (f"{'reading':10} {'part':9} {'voice':14} {'within2 %':>9} {'ahead %':>8} {'behind %':>9} "
              f"{'delay ms':>9}")
    print(header)
    print("-" * len(header))
    for r in rows:
        part = "held-out" if r["held_out"] else "tuned"
        print(f"{r['reading']:10} {part:9} {r['voice']:14} {r['within2']:9.1f} {r['ahead']:8.1f} "
              f"{r['behind']:9.1f} {r['delay']:9.0f}")
    print(f"budgets: within2 >= {BUDGETS['within2']:.0f} %, ahead <= {BUDGETS['ahead']:.0f} % on every reading")
    print_worst([r for r in rows if not r["held_out"]], "tuned")
    print_worst([r for r in rows if r["held_out"]], "held-out")


if __name__ == "__main__":
    main()
