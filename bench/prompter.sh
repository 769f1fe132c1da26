#!/usr/bin/env bash
# The prompter in the real web engine: its scrolling (prompter_scroll.js) and
# voice-follow from a word's end to its highlight (voice_latency.js).
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}"
node "$ROOT/bench/prompter_scroll.js"
node "$ROOT/bench/voice_latency.js"
