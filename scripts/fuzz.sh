#!/usr/bin/env bash
# Builds the three libFuzzer targets (VOX reader, scene and prefab loader, fragment files) with
# clang into build-fuzz/ and runs each for the same time, then reports executions and findings.
#   scripts/fuzz.sh [SECONDS_EACH]        default 60; e.g. scripts/fuzz.sh 600
# Seeds: the shipped models, the twelve level models (made with the normal build's level-gen when
# build/bin/level-gen exists), ../shared/vox, the shipped scenes and prefabs, and the fragment
# files beside the models. Corpora grow in build-fuzz/corpus/; findings land in
# build-fuzz/findings/ (rerun one with build-fuzz/bin/TARGET FILE). Exit 1 when anything was found.
# JOBS sets the build parallelism (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${JOBS:-4}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: SECONDS_EACH must be a whole number of seconds, not '$seconds'" >&2
    exit 2
fi
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (scripts/install-deps.sh)" >&2; exit 1; }

generator=()
[[ ! -f $dir/CMakeCache.txt ]] && command -v ninja >/dev/null && generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
    -DDEMOLITION_TESTS=OFF -DDEMOLITION_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$jobs" --target vox_read_fuzz scene_file_fuzz fragment_file_fuzz

seeds=$dir/seeds
rm -rf "$seeds"
mkdir -p "$seeds/levels" "$seeds/fragments" "$dir/findings" "$dir/corpus"/{vox,scene,fragments}
if [[ -x build/bin/level-gen ]]; then
    build/bin/level-gen --out "$seeds/levels" >/dev/null
else
    echo "fuzz.sh: build/bin/level-gen is not built; the level models are not among the seeds" >&2
fi
vox_seeds=(assets/models "$seeds/levels")
[[ -d ../shared/vox ]] && vox_seeds+=(../shared/vox)
# A fragment seed starts with the four bytes that pick the cell count: 2^24, the largest grid.
for text in assets/models/*.txt "$seeds"/levels/*.txt; do
    [[ -f $text ]] || continue
    { printf '\x00\x00\x00\x01'; cat "$text"; } >"$seeds/fragments/$(basename "$text")"
done

summary=()
found=0
run() { # NAME DICT CORPUS SEEDS...
    local name=$1 dict=$2 corpus=$3
    shift 3
    local log=$dir/findings/$name.log
    local before
    before=$(find "$dir/findings" -name "$name-*" | wc -l)
    "$dir/bin/$name" -dict="$dict" -max_len=16384 -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$dir/findings/$name-" "$corpus" "$@" >"$log" 2>&1 || true
    local runs after
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    after=$(find "$dir/findings" -name "$name-*" | wc -l)
    found=$((found + after - before))
    summary+=("$(printf '%-20s %10s executions  %d new finding(s)  (log: %s)' "$name" "${runs:-?}" \
        $((after - before)) "$log")")
}
run vox_read_fuzz fuzz/vox.dict "$dir/corpus/vox" "${vox_seeds[@]}"
run scene_file_fuzz fuzz/scene.dict "$dir/corpus/scene" assets/scenes assets/prefabs
run fragment_file_fuzz fuzz/fragments.dict "$dir/corpus/fragments" "$seeds/fragments"

echo "fuzz.sh: ${seconds} s per target"
printf '  %s\n' "${summary[@]}"
if ((found > 0)); then
    echo "fuzz.sh: $found finding(s) in $dir/findings/" >&2
    exit 1
fi
