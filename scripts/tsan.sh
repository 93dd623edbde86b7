#!/usr/bin/env bash
# Builds the job and voxel tests with ThreadSanitizer into build-tsan/ (kept apart from the normal
# build) and runs them there on the oneTBB backend. Any report fails the run; the suppressions in
# scripts/sanitizers/tsan.supp name third-party libraries only (a race of ours is a bug to mend).
#   scripts/tsan.sh [extra test args]      e.g. scripts/tsan.sh --gtest_filter='Jobs*'
# JOBS sets the build parallelism (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${TSAN_BUILD_DIR:-build-tsan}
jobs=${JOBS:-4}
flags="-fsanitize=thread -fno-omit-frame-pointer"
source "$root/scripts/sanitizers/configure.sh"
configure_sanitized_build "$dir" "$flags" "-fsanitize=thread"
cmake --build "$dir" --parallel "$jobs" --target engine_jobs_tests voxel_tests

export DEMOLITION_JOBS=tbb
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/scripts/sanitizers/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:print_suppressions=0}
# Each suite runs as one process (its tests share the job workers, as in the game); extra
# arguments go to both, e.g. --gtest_filter=Jobs*.
status=0
for suite in engine_jobs_tests voxel_tests; do
    echo "== $suite under ThreadSanitizer"
    if ! "$dir/tests/$suite" --gtest_brief=1 "$@"; then
        echo "tsan.sh: $suite failed or ThreadSanitizer reported a race" >&2
        status=1
    fi
done
exit $status
