#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: ./run.sh [ARGS...]
#   ./run.sh --web [--threads] [--host H] [--port P]   builds the game for the browser
#   (single-threaded unless --threads) and serves it on 127.0.0.1:8080, printing the URL
set -euo pipefail
cd "$(dirname "$0")"
if [[ ${1:-} == --web ]]; then
    shift
    variant=--st
    dist=build-web-st/dist
    serve=()
    while (($#)); do
        case "$1" in
            --threads) variant=; dist=build-web/dist ;;
            --host | --port) serve+=("$1" "${2:?$1 needs a value}"); shift ;;
            *) echo "run.sh --web: unknown option '$1' (expected --threads, --host H, --port P)" >&2; exit 2 ;;
        esac
        shift
    done
    scripts/install-deps.sh --web
    scripts/web-deps.sh
    scripts/build-web.sh $variant --game
    # compressed as a static host sends it: a phone on the network downloads 3 MB instead of 6
    exec node scripts/serve-web.mjs "$dist" --port 8080 --gzip "${serve[@]}"
fi
scripts/install-deps.sh
scripts/build.sh
exec build/bin/demolition "$@"
