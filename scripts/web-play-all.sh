#!/usr/bin/env bash
# The machine player in the browser on Levels 1-3 (the CI test plays Level 1 only): builds the
# single-threaded game for the browser and runs its page checks with every level played to a win.
#   scripts/web-play-all.sh [--threads]
set -euo pipefail
cd "$(dirname "$0")/.."
variant=--st
dist=build-web-st/dist
case "${1:-}" in
    --threads) variant=; dist=build-web/dist ;;
    "") ;;
    *) echo "web-play-all: unknown option '$1' (expected --threads)" >&2; exit 2 ;;
esac
scripts/build-web.sh $variant --game
exec node tests/web/run-tests.mjs --dist "$dist" --app game --autoplay-levels 1,2,3
