#!/usr/bin/env bash
# Builds the game and its tests with AddressSanitizer + UndefinedBehaviorSanitizer into
# build-sanitize/ (kept apart from the normal build) and runs the whole test suite there.
#   scripts/sanitize.sh [extra ctest args]      e.g. scripts/sanitize.sh -R Scene
# JOBS sets the build and test parallelism (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${SANITIZE_BUILD_DIR:-build-sanitize}
jobs=${JOBS:-4}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
source "$root/scripts/sanitizers/configure.sh"
configure_sanitized_build "$dir" "$flags" "-fsanitize=address,undefined"
cmake --build "$dir" --parallel "$jobs"

# Leaks are checked; the only one suppressed is the software GL driver's own (see the file).
asan_options=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0
# EGL unloads Mesa's software driver when the GL context goes, before LeakSanitizer looks: its
# frames would then show as "<unknown module>" and no suppression could name it. Loading it up
# front keeps it mapped to the end of each test process.
driver=$(ls /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
if [[ -n $driver ]]; then
    export LD_PRELOAD=$driver${LD_PRELOAD:+:$LD_PRELOAD}
    asan_options+=:verify_asan_link_order=0 # the driver is loaded ahead of the ASan runtime
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-$asan_options}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 "$@"
