#!/usr/bin/env bash
# The audio data callback's longest run over a minute of real capture:
# PortAudio through ALSA's pulse plugin from the private virtual microphone,
# with a reading playing into it, received as a voice run receives it.
# Budget (printed, never asserted): the callback must never block; 1 ms is a
# fiftieth of the 50 ms chunk and far inside any device buffer.
# Run by ./dev bench with SP_BUILD and SP_ROOT; CAPTURE_SECONDS shortens it.
set -euo pipefail
SP_ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
SP_BUILD=${SP_BUILD:-$SP_ROOT/build}
seconds=${CAPTURE_SECONDS:-60}
budget_us=1000
data="$SP_ROOT/tests/voice_data"
work=$(mktemp -d)
cleanup() {
  "$data/virtual_mic.sh" stop "$work/mic"
  rm -rf "$work"
}
trap cleanup EXIT

# No lifeline: the trap above ends the server.
while IFS= read -r setting; do export "${setting?}"; done \
  < <("$data/virtual_mic.sh" start "$work/mic" 3<&-)
"$data/say.sh" "Good evening. This is a longer reading for the microphone, so that the \
capture hears speech and pauses for the whole measurement, as it would in a talk." \
  "$work/reading.wav" > /dev/null
# paplay fails and the loop ends once the server is gone.
(while paplay "$work/reading.wav" 2> /dev/null; do :; done) &

result=$("$SP_BUILD/bin/voice-tool" listen --seconds "$seconds")
echo "$result"
python3 - "$result" "$budget_us" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
budget = float(sys.argv[2])
us = r["longest_callback_us"]
print(f"budget  longest audio callback over {r['seconds']:g} s: {us:.1f} us, budget {budget:.0f} us: "
      f"{us / budget:.3f} of it, {'within' if us <= budget else 'OVER'}; "
      f"{r['chunks']} chunks received, {r['dropped']} dropped")
PY
