#!/usr/bin/env bash
# Voice-follow on name-dense readings (bench/voice_names.py). Run by ./dev
# bench with SP_BUILD and SP_ROOT.
set -euo pipefail
SP_ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
SP_BUILD=${SP_BUILD:-$SP_ROOT/build}
exec python3 "$SP_ROOT/bench/voice_names.py" --tool "$SP_BUILD/bin/voice-tool" \
  --resources "$SP_ROOT/resources" --say "$SP_ROOT/tests/voice_data/say.sh" \
  --say-espeak "$SP_ROOT/tests/voice_data/say_es.py" \
  --corpus "$SP_ROOT/bench/voice_names_corpus.json" "$@"
