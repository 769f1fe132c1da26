#!/usr/bin/env bash
# The desktop shell's figures: start-up to the interface's first paint, and
# one sql:select round trip through the bridge. Printed, never asserted.
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}" node "$ROOT/bench/shell_bench.js"
