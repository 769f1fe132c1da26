#!/usr/bin/env python3
"""Voice-follow benchmark on synthesised readings.

For every reading of the corpus: Festival reads it (tests/voice_data/say.sh,
which also reports when each word ends; Spanish readings are read by eSpeak NG
through tests/voice_data/say_es.py at two speaking rates); `voice-tool replay --transcript`
runs the real worker on the recording (PocketSphinx with the script's
grammar, aligner, levels) and keeps what the recogniser heard; `voice-tool
align --rule=...` aligns that transcript with the described and the mended
aligner rule; a naive baseline that only ever matches the next expected token
runs on the same transcript. Every figure is printed against its budget.

Readings may name a voice (Festival's, or eSpeak NG's English or Spanish),
its pitch and a speed, and plans beyond skipping a sentence and adding one:
skipping a run of sentences (a paragraph, a section), starting a sentence
again (a retake, followed with the follow-back setting on) and a minute's
pause. Readings marked "held_out" were never used to tune the aligner: the
table marks them and the worst case of each part is printed.

The same readings are then followed again in a noisy room: pink noise (a fan,
an air conditioner) and babble (other talkers, played backwards so no real
word is in it) mixed in at 10 dB and 5 dB speech-to-noise ratio, replayed
with the product's noise stage and aligner rule, and printed beside the clean
figures with their own budgets.
"""
import argparse
import array
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import wave

BUDGETS = {"within2": 95.0, "delay": 700.0, "fraction": 0.2, "ahead": 2.0, "behind": 3.0}
# Spanish is heard through the English acoustic model: a lower bar for within two words.
BUDGETS_BY_LANGUAGE = {"en": BUDGETS, "es": dict(BUDGETS, within2=90.0)}
# In noise: position within two words on every reading, by speech-to-noise ratio; ahead everywhere.
NOISY_WITHIN2 = {10: 95.0, 5: 80.0}
NOISY_AHEAD = 2.0
NOISES = ("pink", "babble")
# Events of a reading, timed from the end of the fourth word the reader says after it.
# Within two words on every clean reading, by language.
CLEAN_WITHIN2 = {"en": 97.0, "es": 95.0}
EVENT_BUDGETS_MS = {"skipped": 2000.0, "retake": 1500.0, "pause": 2000.0}
# The room during a long pause: well under any gate.
PAUSE_NOISE_RMS = 15.0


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
    plan = entry["reading"] if isinstance(entry["reading"], dict) else {}
    skipped = plan.get("skip_sentences", [plan.get("skip", -1)] * 2)
    spoken = []  # (word text, script index or None)
    for k, sentence in enumerate(script):
        if skipped[0] <= k <= skipped[1]:
            continue
        spoken += [(w, starts[k] + i) for i, w in enumerate(sentence.split())]
        if plan.get("insert_after") == k:
            spoken += [(w, None) for w in plan["sentence"].split()]
        if plan.get("retake") == k:
            spoken += [(w, starts[k] + i) for i, w in enumerate(sentence.split())]
    words = []
    for k, sentence in enumerate(script):
        for i, w in enumerate(sentence.split()):
            words.append({"text": w, "lang": entry.get("lang", "en"), "sentence_start": i == 0})
    return words, spoken


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"{path}: expected 16-bit mono audio")
        samples = array.array("h", w.readframes(w.getnframes()))
        return w.getframerate(), samples


def write_wav(path, rate, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(array.array("h", samples).tobytes())


def power(samples):
    return sum(x * x for x in samples) / max(1, len(samples))


def pink_noise(count, seed):
    """Pink (1/f) noise: white noise through Paul Kellet's filter."""
    rng = random.Random(seed)
    b0 = b1 = b2 = b3 = b4 = b5 = b6 = 0.0
    out = []
    for _ in range(count):
        white = rng.gauss(0.0, 1.0)
        b0 = 0.99886 * b0 + white * 0.0555179
        b1 = 0.99332 * b1 + white * 0.0750759
        b2 = 0.96900 * b2 + white * 0.1538520
        b3 = 0.86650 * b3 + white * 0.3104856
        b4 = 0.55000 * b4 + white * 0.5329522
        b5 = -0.7616 * b5 - white * 0.0168980
        out.append(b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362)
        b6 = white * 0.115926
    return out


def resampled(samples, speed):
    """`samples` played `speed` times as fast (higher and quicker), by linear interpolation."""
    count = int(len(samples) / speed)
    out = []
    for i in range(count):
        x = i * speed
        j = int(x)
        frac = x - j
        nxt = samples[j + 1] if j + 1 < len(samples) else 0
        out.append(samples[j] * (1.0 - frac) + nxt * frac)
    return out


def babble_talkers(talkers, say, work):
    """Each talker read by Festival, backwards, at its own speed, scaled to equal power."""
    voices = []
    for k, talker in enumerate(talkers):
        path = os.path.join(work, f"talker{k}.wav")
        run([say, talker["text"], path])
        _, samples = read_wav(path)
        voice = resampled(list(reversed(samples)), talker["speed"])
        scale = 1.0 / math.sqrt(power(voice))
        voices.append([x * scale for x in voice])
    return voices


def babble_noise(voices, count, seed):
    """The talkers all at once, each looped from a random place."""
    rng = random.Random(seed)
    out = [0.0] * count
    for voice in voices:
        offset = rng.randrange(len(voice))
        for i in range(count):
            out[i] += voice[(offset + i) % len(voice)]
    return out


def mixed(speech, noise, snr_db):
    """Speech plus noise at the given speech-to-noise power ratio over the whole reading,
    scaled down together if the sum would clip."""
    gain = math.sqrt(power(speech) / (power(noise) * 10 ** (snr_db / 10)))
    out = [s + n * gain for s, n in zip(speech, noise)]
    peak = max(abs(x) for x in out)
    scale = min(1.0, 32767.0 / peak)
    return [int(round(x * scale)) for x in out]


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


def naive_baseline(transcript, tokens, lang):
    """Matches only the next expected token. Each hypothesis of an utterance is
    read again from where the utterance began (partials revise earlier words);
    the position never goes back."""
    pos, utterance_start, updates = 0, 0, []
    for chunk in transcript[1:]:
        heard = chunk.get(lang)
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


def speak(args, entry, text, wav):
    """Synthesises `text` with the reading's voice, pitch and speed; the word timings."""
    voice = entry.get("voice", "espeak-es" if entry.get("lang", "en") == "es" else "festival")
    speed = entry.get("speed", 1.0)
    if voice == "festival":
        return json_lines(run([args.say, text, wav, str(speed), str(entry.get("pitch", 0))]))
    command = [args.say_es, text, wav, "--voice", "en-us" if voice == "espeak-en" else "es",
               "--rate", str(round(entry.get("rate", 175) * speed))]
    if "pitch" in entry:
        command += ["--pitch", str(entry["pitch"])]
    return json_lines(run(command))


def with_pause(entry, spoken, wav, timings):
    """Puts the plan's pause (quiet room noise) into the recording after sentence
    `pause_after`, and moves the later word ends on by it."""
    plan = entry["reading"] if isinstance(entry["reading"], dict) else {}
    if "pause_after" not in plan:
        return timings
    last = max(i for i, (_, truth) in enumerate(spoken)
               if truth is not None and truth < sentence_start(entry, plan["pause_after"] + 1))
    rate, samples = read_wav(wav)
    cut = (timings[last]["end_ms"] + 150) * rate // 1000
    pause_ms = plan.get("pause_ms", 60000)
    room = [int(x * PAUSE_NOISE_RMS) for x in pink_noise(pause_ms * rate // 1000, seed=7)]
    write_wav(wav, rate, list(samples[:cut]) + room + list(samples[cut:]))
    return [dict(t, end_ms=t["end_ms"] + (pause_ms if i > last else 0)) for i, t in enumerate(timings)]


def sentence_start(entry, k):
    """The script word index sentence k starts at."""
    return sum(len(s.split()) for s in entry["script"][:k])


def event_word(entry, spoken):
    """The kind of the reading's event and the spoken word its time is taken from: the
    fourth word said after a skipped run of sentences, the start of a retake or a pause."""
    plan = entry["reading"] if isinstance(entry["reading"], dict) else {}
    if "skip_sentences" in plan:
        after = sentence_start(entry, plan["skip_sentences"][1] + 1)
        first = next(i for i, (_, truth) in enumerate(spoken) if truth is not None and truth >= after)
        return "skipped", first + 3
    if "retake" in plan:
        start = sentence_start(entry, plan["retake"])
        first = [i for i, (_, truth) in enumerate(spoken) if truth == start][1]
        return "retake", first + 3
    if "pause_after" in plan:
        after = sentence_start(entry, plan["pause_after"] + 1)
        first = next(i for i, (_, truth) in enumerate(spoken) if truth is not None and truth >= after)
        return "pause", first + 3
    return None, None


def spanish_readings(path):
    """The Spanish corpus, each script once per speaking rate."""
    corpus = json.load(open(path))
    return [dict(entry, name=f"{entry['name']}@{rate}", lang="es", rate=rate)
            for rate in corpus["rates"] for entry in corpus["readings"]]


def print_languages(rows, work_by_language):
    """English and Spanish side by side: each one's worst reading (the worker's rule) against its budgets."""
    print()
    print("by language (the worker's rule, mended): worst reading")
    header = f"{'':22}" + "".join(f" {lang:>16}" for lang in work_by_language)
    print(header)
    print("-" * len(header))
    worst = {}
    for lang in work_by_language:
        mine = [r for r in rows if r["rule"] == "mended" and r["lang"] == lang]
        used, audio = work_by_language[lang]
        worst[lang] = {"within2": min(r["within2"] for r in mine), "ahead": max(r["ahead"] for r in mine),
                       "delay": max(r["delay"] for r in mine), "fraction": used / audio}
    for key, label, unit, sign in (("within2", "within2", "%", ">="), ("ahead", "ahead", "%", "<="),
                                   ("delay", "median delay", "ms", "<="), ("fraction", "processing / audio", "", "<=")):
        cells = []
        for lang in work_by_language:
            budget = BUDGETS_BY_LANGUAGE[lang][key]
            value = worst[lang][key]
            number = f"{value:.3f}" if key == "fraction" else f"{value:.1f}" if key != "delay" else f"{value:.0f}"
            cells.append(f"{number} {unit} ({sign} {budget:g})".strip())
        print(f"{label:22}" + "".join(f" {c:>16}" for c in cells))
    for lang in work_by_language:
        b, w = BUDGETS_BY_LANGUAGE[lang], worst[lang]
        verdict = (w["within2"] >= b["within2"] and w["ahead"] <= b["ahead"] and w["delay"] <= b["delay"]
                   and w["fraction"] <= b["fraction"])
        print(f"  {lang}: {'within budget' if verdict else 'OVER BUDGET'}")


def event_text(ms):
    return "never" if ms is None else f"{ms:.0f} ms"


def print_sets(rows):
    """The worker's rule on the readings it was tuned on and on the held-out ones: the worst
    reading of each against the budgets, and every skip, retake and pause against its own."""
    print()
    print(f"tuned and held-out readings (the worker's rule, mended): within2 >= {CLEAN_WITHIN2['en']:g} % "
          f"(Spanish {CLEAN_WITHIN2['es']:g} %), ahead <= {BUDGETS['ahead']:g} % on every reading; found again "
          + ", ".join(f"{kind} <= {ms:.0f} ms" for kind, ms in EVENT_BUDGETS_MS.items())
          + " from the fourth word after it")
    for held_out in (False, True):
        mine = [r for r in rows if r["rule"] == "mended" and r["held_out"] == held_out]
        if not mine:
            continue
        low = min(mine, key=lambda r: r["within2"] - CLEAN_WITHIN2[r["lang"]])
        high = max(mine, key=lambda r: r["ahead"])
        events = [r for r in mine if "event" in r]
        late = [r for r in events if r["event_ms"] is None or r["event_ms"] > EVENT_BUDGETS_MS[r["event"]]]
        verdict = (low["within2"] >= CLEAN_WITHIN2[low["lang"]] and high["ahead"] <= BUDGETS["ahead"] and not late)
        worst_event = max(events, key=lambda r: float("inf") if r["event_ms"] is None else r["event_ms"], default=None)
        event = "" if worst_event is None else (f", slowest event {worst_event['event']} {event_text(worst_event['event_ms'])}"
                                                 f" ({worst_event['reading']})")
        print(f"  {'held-out' if held_out else 'tuned':8} ({len(mine)} readings) worst: within2 {low['within2']:.1f} % "
              f"({low['reading']}), ahead {high['ahead']:.1f} % ({high['reading']}){event}"
              f"  -> {'within budget' if verdict else 'OVER BUDGET'}")


def replay(args, words_file, wav, noise_suppression, follow_back=False):
    """What the recogniser heard on one recording, and the processor time the worker took
    (its own, so other programs on a loaded machine do not count)."""
    before = os.times()
    back = ["--follow-back", "on"] if follow_back else []
    transcript_text = run([args.tool, "replay", "--transcript", "--words", words_file,
                           "--resources", args.resources, "--noise-suppression", noise_suppression] + back + [wav])
    after = os.times()
    used = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return transcript_text, used


def print_noisy(rows, noisy_rows):
    """Per reading, clean beside each noise and ratio (mended rule): within two words, ahead,
    median lag and the worker's processing time per audio time."""
    columns = [(noise, snr) for noise in NOISES for snr in NOISY_WITHIN2]
    print()
    print("in a noisy room (the worker's rule, mended): within2 % / ahead % / median lag ms / processing")
    header = f"{'reading':10} {'clean':>24}" + "".join(f" {noise + ' ' + str(snr) + ' dB':>24}" for noise, snr in columns)
    print(header)
    print("-" * len(header))

    def cell(r):
        return f"{r['within2']:5.1f} /{r['ahead']:4.1f} /{r['delay']:5.0f} /{r['fraction']:6.3f}"

    for clean in (r for r in rows if r["rule"] == "mended" and r["lang"] == "en"):
        cells = [cell(clean)]
        for noise, snr in columns:
            r = next(r for r in noisy_rows if r["reading"] == clean["reading"] and r["noise"] == noise and r["snr"] == snr)
            cells.append(cell(r))
        print(f"{clean['reading']:10} {cells[0]:>24}" + "".join(f" {c:>24}" for c in cells[1:]))
    print(f"budgets: within2 >= {NOISY_WITHIN2[10]:.0f} % at 10 dB and >= {NOISY_WITHIN2[5]:.0f} % at 5 dB "
          f"on every reading, ahead <= {NOISY_AHEAD} % everywhere")
    for noise, snr in columns:
        mine = [r for r in noisy_rows if r["noise"] == noise and r["snr"] == snr]
        worst_within = min(r["within2"] for r in mine)
        worst_ahead = max(r["ahead"] for r in mine)
        verdict = worst_within >= NOISY_WITHIN2[snr] and worst_ahead <= NOISY_AHEAD
        print(f"  {noise:6} {snr:2d} dB worst reading: within2 {worst_within:.1f} %, ahead {worst_ahead:.1f} %"
              f"  -> {'within budget' if verdict else 'OVER BUDGET'}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--tool", "--resources", "--say", "--corpus"):
        parser.add_argument(option, required=True)
    parser.add_argument("--say-es", help="the Spanish synthesiser (tests/voice_data/say_es.py)")
    parser.add_argument("--spanish-corpus", help="Spanish readings, followed beside the English ones")
    parser.add_argument("--keep", help="folder to keep the recordings and transcripts in")
    parser.add_argument("--noise-suppression", choices=("on", "off"), default="on",
                        help="the worker's noise stage (on, as in the product, or off to compare)")
    parser.add_argument("--clean-only", action="store_true", help="leave out the noisy readings")
    parser.add_argument("--only", help="the readings to follow, by name, separated by commas")
    args = parser.parse_args()
    corpus_file = json.load(open(args.corpus))
    corpus = [dict(entry, lang="en") for entry in corpus_file["readings"]]
    if args.spanish_corpus:
        corpus += spanish_readings(args.spanish_corpus)
    if args.only:
        wanted = args.only.split(",")
        corpus = [entry for entry in corpus if entry["name"] in wanted or entry["name"].split("@")[0] in wanted]
    work = args.keep or tempfile.mkdtemp(prefix="sp-voice-bench-")
    os.makedirs(work, exist_ok=True)
    voices = None if args.clean_only else babble_talkers(corpus_file["babble"]["talkers"], args.say, work)

    rows, noisy_rows, total_audio, total_used = [], [], 0.0, 0.0
    work_by_language = {}  # language -> [worker processor seconds, audio seconds] of its clean readings
    for number, entry in enumerate(corpus):
        name = entry["name"]
        words, spoken = reading_of(entry)
        wav = os.path.join(work, name + ".wav")
        timings = speak(args, entry, " ".join(w for w, _ in spoken), wav)
        if len(timings) != len(spoken):
            sys.exit(f"{name}: the synthesiser read {len(timings)} words, the reading has {len(spoken)}")
        timings = with_pause(entry, spoken, wav, timings)
        ends = [t["end_ms"] for t in timings]
        follow_back = isinstance(entry["reading"], dict) and "retake" in entry["reading"]
        words_file = os.path.join(work, name + ".words.json")
        json.dump(words, open(words_file, "w"))

        transcript_text, used = replay(args, words_file, wav, args.noise_suppression, follow_back)
        transcript = json_lines(transcript_text)
        audio = transcript[-1]["t"] / 1000.0
        total_audio += audio
        total_used += used
        spent = work_by_language.setdefault(entry["lang"], [0.0, 0.0])
        spent[0] += used
        spent[1] += audio
        open(os.path.join(work, name + ".transcript.jsonl"), "w").write(transcript_text)

        tokens = json.loads(run([args.tool, "tokens"], json.dumps(words)))["tokens"]
        back = ["--follow-back"] if follow_back else []
        followers = {
            "described": json_lines(run([args.tool, "align", "--rule=described"] + back, transcript_text)),
            "mended": json_lines(run([args.tool, "align", "--rule=mended"] + back, transcript_text)),
            "naive": naive_baseline(transcript, tokens, entry["lang"]),
        }
        plan = entry["reading"]
        event, event_at = event_word(entry, spoken)
        for rule, updates in followers.items():
            figures = measure(updates, spoken, ends)
            figures.update(reading=name, rule=rule, audio=audio, fraction=used / audio, lang=entry["lang"],
                           held_out=entry.get("held_out", False))
            if event:
                figures["event"] = event
                figures["event_ms"] = recovery(updates, spoken, ends, event_at)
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

        # The noisy room is measured in English, on the readings that ask for it.
        if args.clean_only or entry["lang"] != "en" or not entry.get("noisy", True):
            continue
        rate, speech = read_wav(wav)
        noises = {"pink": pink_noise(len(speech), seed=number),
                  "babble": babble_noise(voices, len(speech), seed=number)}
        for noise in NOISES:
            for snr in NOISY_WITHIN2:
                noisy = os.path.join(work, f"{name}.{noise}{snr}.wav")
                write_wav(noisy, rate, mixed(speech, noises[noise], snr))
                transcript_text, used = replay(args, words_file, noisy, args.noise_suppression)
                open(noisy[:-4] + ".transcript.jsonl", "w").write(transcript_text)
                total_audio += audio
                total_used += used
                updates = json_lines(run([args.tool, "align", "--rule=mended"], transcript_text))
                figures = measure(updates, spoken, ends)
                figures.update(reading=name, noise=noise, snr=snr, fraction=used / audio)
                noisy_rows.append(figures)

    print(f"voice-follow on {len(corpus)} synthesised readings, {total_audio:.0f} s of audio with the noisy "
          f"ones (PocketSphinx, script grammar, Festival voice slt, noise stage {args.noise_suppression})")
    print(f"worker processor time / audio time: {total_used / total_audio:.3f}  "
          f"(budget <= {BUDGETS['fraction']}; includes model loading and the noise stage; "
          f"machine load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores)")
    header = (f"{'reading':24} {'set':8} {'rule':10} {'within2 %':>9} {'reached %':>9} {'delay ms':>9} {'ahead %':>8} "
              f"{'behind %':>9} {'recovery ms':>12} {'ad-lib ahead':>12} {'event':>16}")
    print(header)
    print("-" * len(header))
    for r in rows:
        rec = "" if "recovery" not in r else ("never" if r["recovery"] is None else f"{r['recovery']:.0f}")
        adlib = "" if "adlib_ahead" not in r else f"{r['adlib_ahead']:+d} words"
        event = "" if "event" not in r else f"{r['event']} {event_text(r['event_ms'])}"
        print(f"{r['reading']:24} {'held-out' if r['held_out'] else 'tuned':8} {r['rule']:10} {r['within2']:9.1f} "
              f"{r['reached']:9.1f} {r['delay']:9.0f} {r['ahead']:8.1f} {r['behind']:9.1f} {rec:>12} {adlib:>12} {event:>16}")
    print()
    print("described: the aligner rule as written; mended: forward moves also backed by the words just heard, "
          "matched in a row (AlignerConfig::require_new_evidence); naive: the next expected word only")
    print("within2: position within two words at the word's end; reached: words the position ever reached "
          "(the delay is their median)")
    print("budgets: within2 >= 95 %, median delay <= 700 ms, ahead <= 2 %, behind <= 3 % on every English reading")
    for rule in ("described", "mended", "naive"):
        mine = [r for r in rows if r["rule"] == rule and r["lang"] == "en"]
        worst = {k: (min if k == "within2" else max)(r[k] for r in mine) for k in ("within2", "delay", "ahead", "behind")}
        verdict = all([worst["within2"] >= BUDGETS["within2"], worst["delay"] <= BUDGETS["delay"],
                       worst["ahead"] <= BUDGETS["ahead"], worst["behind"] <= BUDGETS["behind"]])
        print(f"  {rule:10} worst reading: within2 {worst['within2']:.1f} %, delay {worst['delay']:.0f} ms, "
              f"ahead {worst['ahead']:.1f} %, behind {worst['behind']:.1f} %  -> {'within budget' if verdict else 'OVER BUDGET'}")
    print_languages(rows, work_by_language)
    print_sets(rows)
    if noisy_rows:
        print_noisy(rows, noisy_rows)
    if args.keep:
        print(f"recordings and transcripts: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
