#!/usr/bin/env bash
# The prompter's scrolling figures in the real web engine (see prompter_scroll.js).
set -euo pipefail
ROOT=${SP_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export SP_ROOT="$ROOT" SP_BUILD="${SP_BUILD:-$ROOT/build}"
node "$ROOT/bench/prompter_scroll.js"
