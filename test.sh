#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ./test.sh [--native | --web] [extra ctest args]
#   (no option)  the native tests, then the browser build's tests (under node and in headless
#                Chromium) when the web toolchain and its dependency cache are installed
#   --native     only the native tests
#   --web        only the browser build's tests (fails when the web toolchain is missing)
#   --web-game   only the game in the browser: the single-threaded build of the whole game and its
#                browser tests (drawing Level01 on a phone page)
set -euo pipefail
cd "$(dirname "$0")"
native=1
web=auto
case "${1:-}" in
    --native) web=0; shift ;;
    --web) native=0; web=1; shift ;;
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
    scripts/build-web.sh
    # each suite is one node process; two at a time, as the threaded ones start a worker pool each
    ctest --test-dir build-web --output-on-failure --parallel 2 "$@" || status=$?
fi
exit $status
