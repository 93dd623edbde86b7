#!/usr/bin/env bash
# The machine player in the browser on every level (CI plays Levels 1-3): builds the single-threaded
# game for the browser (or the threaded one with --threads), opens `?autoplay=1&level=N` for each of
# the twelve levels on a phone page in headless Chromium and prints the bot's table of all of them.
#   scripts/web-play-all.sh [--threads] [--levels 1,2,3]
set -euo pipefail
cd "$(dirname "$0")/.."
variant=--st
dist=build-web-st/dist
levels=1,2,3,4,5,6,7,8,9,10,11,12
while [[ $# -gt 0 ]]; do
    case "$1" in
        --threads) variant=; dist=build-web/dist ;;
        --levels)
            [[ $# -ge 2 ]] || { echo "web-play-all: --levels needs a list such as 1,2,3" >&2; exit 2; }
            levels=$2
            shift ;;
        *) echo "web-play-all: unknown option '$1' (expected --threads or --levels LIST)" >&2; exit 2 ;;
    esac
    shift
done
scripts/build-web.sh $variant --game
start=$SECONDS
status=0
# a big level takes a few minutes of game time, and the browser draws every frame of it
node tests/web/run-tests.mjs --dist "$dist" --app game --autoplay-levels "$levels" --level-timeout 900 || status=$?
echo "web-play-all: $((SECONDS - start)) s in the browser"
exit $status
