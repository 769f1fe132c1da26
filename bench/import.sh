#!/usr/bin/env bash
# Import of large files in the real web engine (see import_drop.js).
# SP_BENCH_NICE=-10 setsid -w bench/import.sh: the same at a raised priority (see launch.js).
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}"
node "$ROOT/bench/import_drop.js"
