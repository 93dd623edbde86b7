#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ./test.sh [--native | --web | --web-game | --web-all] [extra ctest args]
#   (no option)  the native tests, then the browser tests when the web toolchain and its dependency
#                cache are installed: the threaded build's libraries (their suites under node, the
#                smoke page) and the single-threaded build of the whole game (its suites, the smoke
#                page, and the game on a phone page in headless Chromium, served without isolation
#                headers so the page picks it: Level01 drawn, a bomb planted by touch and its blast,
#                sound after the first touch, Levels 1-3 won by the machine player, the purse kept
#                over a reload)
#   --native     only the native tests
#   --web        only the browser tests above (fails when the web toolchain is missing)
#   --web-game   only the single-threaded game in the browser (its build and its tests)
#   --web-all    the browser tests above plus the threaded game (served cross-origin isolated):
#                both builds of the game, which is more than two cores build in CI's time
set -euo pipefail
cd "$(dirname "$0")"
native=1
web=auto
threaded_game=0
case "${1:-}" in
    --native) web=0; shift ;;
    --web) native=0; web=1; shift ;;
    --web-all) native=0; web=1; threaded_game=1; shift ;;
    --web-game)
        shift
        scripts/build-web.sh --st --game
        exec ctest --test-dir build-web-st --output-on-failure -L game "$@" ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
status=0
if [[ $native -eq 1 ]]; then
    scripts/install-deps.sh
    scripts/build.sh
    ctest --test-dir build --output-on-failure --parallel "$jobs" "$@" || status=$?
fi
if [[ $web == auto ]]; then
    web=0
    if command -v emcc >/dev/null 2>&1 && scripts/web-deps.sh --print >/dev/null 2>&1; then
        web=1
    else
        echo "test.sh: browser tests skipped (scripts/install-deps.sh --web, then scripts/web-deps.sh)"
    fi
fi
if [[ $web -eq 1 ]]; then
    # each suite is one node process; two at a time, as the threaded ones start a worker pool each
    if [[ $threaded_game -eq 1 ]]; then
        scripts/build-web.sh --game
    else
        scripts/build-web.sh
    fi
    ctest --test-dir build-web --output-on-failure --parallel 2 "$@" || status=$?
    scripts/build-web.sh --st --game
    ctest --test-dir build-web-st --output-on-failure --parallel 2 "$@" || status=$?
fi
exit $status
