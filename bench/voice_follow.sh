#!/usr/bin/env bash
# Voice-follow on synthesised readings: the real recogniser (replayed through
# voice-tool), both aligner rules and a naive baseline, measured against the
# word timings Festival (English) and eSpeak NG (Spanish) report. Run by
# ./dev bench with SP_BUILD and SP_ROOT.
set -euo pipefail
SP_ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
SP_BUILD=${SP_BUILD:-$SP_ROOT/build}
exec python3 "$SP_ROOT/bench/voice_follow.py" --tool "$SP_BUILD/bin/voice-tool" \
  --resources "$SP_ROOT/resources" --say "$SP_ROOT/tests/voice_data/say.sh" \
  --corpus "$SP_ROOT/bench/voice_follow_corpus.json" \
  --say-es "$SP_ROOT/tests/voice_data/say_es.py" \
  --spanish-corpus "$SP_ROOT/bench/voice_follow_corpus_es.json" "$@"
