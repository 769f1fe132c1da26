#!/usr/bin/env python3
"""Synthesises a Spanish reading with eSpeak NG (Debian libespeak-ng1) and
reports when each written word ends, from the library's own phoneme events.

    say_es.py TEXT OUT.wav [--rate WPM] [--voice NAME] [--pitch 0-99]
        -> OUT.wav (16-bit mono RIFF) and, on stdout, one JSON line per
           written word: {"word": "...", "end_ms": N}

--voice reads with another of eSpeak NG's voices (default "es"; "en-us" for
English), --pitch sets its base pitch (eSpeak NG's default is 50).

Every phoneme event carries the text position of the word it belongs to and
the audio position where it starts, so a word ends where the first sound after
its last phoneme (the next word's, or a pause) begins.
"""
import argparse
import ctypes
import json
import re
import sys
import wave

AUDIO_OUTPUT_SYNCHRONOUS = 2
PHONEME_EVENTS = 1
POS_CHARACTER = 1
CHARS_UTF8 = 1
EVENT_LIST_TERMINATED, EVENT_PHONEME = 0, 7
RATE, PITCH = 1, 3


class EventId(ctypes.Union):
    _fields_ = [("number", ctypes.c_int), ("name", ctypes.c_char_p), ("string", ctypes.c_char * 8)]


class Event(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("unique_identifier", ctypes.c_uint),
                ("text_position", ctypes.c_int), ("length", ctypes.c_int),
                ("audio_position", ctypes.c_int), ("sample", ctypes.c_int),
                ("user_data", ctypes.c_void_p), ("id", EventId)]


Callback = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_short), ctypes.c_int,
                            ctypes.POINTER(Event))


def synthesise(text, rate_wpm, voice="es", pitch=None):
    """The samples, their rate and the phoneme events (text position, start ms, name)."""
    lib = ctypes.CDLL("libespeak-ng.so.1")
    samples, phonemes = [], []

    def hear(wav, count, events):
        if wav and count > 0:
            samples.extend(wav[:count])
        i = 0
        while events[i].type != EVENT_LIST_TERMINATED:
            e = events[i]
            if e.type == EVENT_PHONEME:
                phonemes.append((e.text_position, e.audio_position, e.id.string.decode()))
            i += 1
        return 0

    keep = Callback(hear)  # referenced until synthesis ends
    rate = lib.espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, None, PHONEME_EVENTS)
    if rate <= 0:
        sys.exit("eSpeak NG could not start")
    lib.espeak_SetSynthCallback(keep)
    if lib.espeak_SetVoiceByName(voice.encode()) != 0:
        sys.exit(f"eSpeak NG has no voice '{voice}'")
    lib.espeak_SetParameter(RATE, rate_wpm, 0)
    if pitch is not None:
        lib.espeak_SetParameter(PITCH, pitch, 0)
    data = text.encode()
    if lib.espeak_Synth(data, len(data) + 1, 0, POS_CHARACTER, 0, CHARS_UTF8, None, None) != 0:
        sys.exit("eSpeak NG could not read the text")
    lib.espeak_Synchronize()
    return samples, rate, phonemes


def word_ends(text, phonemes, total_ms):
    """The end of each written (space separated) word, in ms. English voices run
    short words into the next one ("the great"): such a word has no phoneme of
    its own and ends with the word it is said with."""
    ends = []
    for match in re.finditer(r"\S+", text):
        first, last = match.start() + 1, match.end()  # eSpeak counts characters from 1
        mine = [k for k, (pos, _, name) in enumerate(phonemes)
                if first <= pos <= last and not name.startswith("_")]
        after = mine[-1] + 1 if mine else None
        ends.append(None if after is None else phonemes[after][1] if after < len(phonemes) else total_ms)
    if ends and ends[-1] is None:
        sys.exit(f"eSpeak NG said nothing for the last word of '{text}'")
    for k in range(len(ends) - 2, -1, -1):
        if ends[k] is None:
            ends[k] = ends[k + 1]
    return ends


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("text")
    parser.add_argument("out")
    parser.add_argument("--rate", type=int, default=175, help="words per minute")
    parser.add_argument("--voice", default="es")
    parser.add_argument("--pitch", type=int, choices=range(100), metavar="0-99")
    args = parser.parse_args()
    samples, rate, phonemes = synthesise(args.text, args.rate, args.voice, args.pitch)
    with wave.open(args.out, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(ctypes.string_at((ctypes.c_short * len(samples))(*samples), 2 * len(samples)))
    ends = word_ends(args.text, phonemes, len(samples) * 1000 // rate)
    for match, end in zip(re.finditer(r"\S+", args.text), ends):
        print(json.dumps({"word": match.group(), "end_ms": end}, ensure_ascii=False))


if __name__ == "__main__":
    main()
