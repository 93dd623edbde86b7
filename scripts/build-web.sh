#!/usr/bin/env bash
# Configures (once) and builds the browser build into build-web/ (pthreads + oneTBB) with the `web`
# preset; `--st` builds the single-threaded variant into build-web-st/. Needs the dependency cache
# (scripts/web-deps.sh). Shared by test.sh. `--game` builds the whole game too (dist/game-*.js, the
# packed assets from the native build's build/bin/assets.zip, which it builds first). JOBS=N sets the
# build jobs (default: one per core, at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=web
game=OFF
for arg in "$@"; do
    case "$arg" in
        --st) preset=web-st ;;
        --game) game=ON ;;
        *) echo "build-web: unknown option '$arg' (expected --st or --game)" >&2; exit 2 ;;
    esac
done
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
dir=build-web
[[ $preset == web-st ]] && dir=build-web-st
# Configured once; again when an earlier configure stopped before it wrote the build files.
if [[ ! -f $dir/CMakeCache.txt || ! ( -f $dir/build.ninja || -f $dir/Makefile ) ]]; then
    cmake --preset "$preset" >/dev/null
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[[ -z ${JOBS:-} ]] && ((jobs > 6)) && jobs=6
if [[ $game == ON ]]; then
    # the level models in the packed assets come from the native level-gen
    [[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --parallel "$jobs" --target assets
fi
cmake -S . -B "$dir" -DDEMOLITION_WEB_GAME=$game >/dev/null
cmake --build "$dir" --parallel "$jobs"
