#!/usr/bin/env bash
# The browser build's budgets, measured on this machine and printed with their goals (figures, not a
# test: ./test.sh does not run it). Builds what they need first: the native game and read_mesh_bench
# (build/), the single-threaded and the threaded game for the browser (build-web-st/, build-web/,
# with scripts/build-web.sh) and read_mesh_bench in both; then runs tests/web/budgets.mjs:
#   transfer (gzip) for the first level, Level01 playable under network emulation, the game side of
#   a frame on Level12 with the machine player against native, VOX read and mesh build against native.
#   scripts/web-budgets.sh [--no-build] [--only transfer,playable,frames,benches] [--runs N] [--screenshot FILE]
# (--screenshot: the phone page of the first Level01 run, as the README's picture.)
# JOBS=N sets the build jobs (default 4). Needs scripts/install-deps.sh --web and scripts/web-deps.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export JOBS=${JOBS:-4}

build=1
measure_args=()
while (($#)); do
    case "$1" in
        --no-build) build=0 ;;
        --only | --runs | --screenshot)
            [[ $# -ge 2 ]] || { echo "web-budgets: $1 needs a value" >&2; exit 2; }
            measure_args+=("$1" "$2")
            shift
            ;;
        *) echo "web-budgets: unknown option '$1' (expected --no-build, --only, --runs or --screenshot)" >&2; exit 2 ;;
    esac
    shift
done

for tool in node cmake; do
    command -v "$tool" >/dev/null 2>&1 || { echo "web-budgets: '$tool' is missing: run scripts/install-deps.sh --web" >&2; exit 1; }
done
[[ -d tests/web/node_modules/puppeteer-core ]] ||
    echo "web-budgets: tests/web has no puppeteer-core (scripts/install-deps.sh --web): the browser figures will say so" >&2

# Each step that fails is said and the others go on: the figures that need it say what is missing.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
step() {
    local what=$1
    shift
    echo "web-budgets: $what" >&2
    "$@" >"$log" 2>&1 || {
        echo "web-budgets: $what failed (last lines below); the figures that need it will say so" >&2
        tail -n 15 "$log" >&2
    }
}
if ((build)); then
    if [[ ! -f build/CMakeCache.txt ]]; then
        step "configuring the native build" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    step "building the native game" cmake --build build --parallel "$JOBS" --target demolition assets
    step "building read_mesh_bench" cmake --build build --parallel "$JOBS" --target read_mesh_bench
    if ! scripts/web-deps.sh --print >/dev/null 2>&1; then
        echo "web-budgets: no browser dependency cache (scripts/web-deps.sh builds it, once): browser figures will say what is missing" >&2
    else
        step "building the single-threaded game for the browser" scripts/build-web.sh --st --game
        step "building read_mesh_bench for node, single-threaded" cmake --build build-web-st --parallel "$JOBS" --target read_mesh_bench
        step "building the threaded game for the browser" scripts/build-web.sh --game
        step "building read_mesh_bench for node, threaded" cmake --build build-web --parallel "$JOBS" --target read_mesh_bench
    fi
fi
node tests/web/budgets.mjs "${measure_args[@]}"
