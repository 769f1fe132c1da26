#!/usr/bin/env bash
# The editor's typing figures in the real web engine (see editor_typing.js).
# SP_BENCH_NICE=-10 setsid -w bench/editor.sh: the same at a raised priority (see launch.js).
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}"
node "$ROOT/bench/editor_typing.js"
