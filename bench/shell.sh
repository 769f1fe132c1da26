#!/usr/bin/env bash
# The desktop shell's figures: start-up to the interface's first paint, one
# sql:select round trip through the bridge, and the main process's memory
# while idle. Printed, never asserted.
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}"
node "$ROOT/bench/shell_bench.js"
node "$ROOT/bench/idle_memory.js"
