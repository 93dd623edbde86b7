#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ./test.sh [extra ctest args]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
status=0
ctest --test-dir build --output-on-failure --parallel "$jobs" "$@" || status=$?
exit $status
