#!/usr/bin/env bash
# Records the machine player's runs of Levels 1-3 again into tests/app/replays/, after a change of
# gameplay that is meant to change them (ctest replays them and fails when a run ends elsewhere).
# Review the changed files: a changed hash is a changed game.
#
#   scripts/update-replays.sh            # with build/bin/demolition
#   scripts/update-replays.sh --build DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
case "${1:-}" in
    --build) build="$2" ;;
    "") ;;
    *) echo "update-replays: unknown option $1 (expected --build DIR)" >&2; exit 2 ;;
esac
game="$build/bin/demolition"
[[ -x "$game" ]] || { echo "update-replays: $game is missing (build the game first: scripts/build.sh)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for level in 1 2 3; do
    name=$(printf "Level%02d" "$level")
    # A fresh data folder: the purse the run starts with is part of its state.
    "$game" --autoplay --level "$level" --no-render --mute --log-level error --dt 0.0166667 --seed 7 \
        --data-dir "$work/$name" --record-input "$work/$name.replay" >"$work/$name.log"
    # The recorded command line names this run's temporary folders; the replay does not need them.
    sed -i "s|^args .*|args --autoplay --level $level --no-render --dt 0.0166667 --seed 7|" "$work/$name.replay"
    cp "$work/$name.replay" "tests/app/replays/$name.replay"
    echo "update-replays: $name: $(grep '^end ' "tests/app/replays/$name.replay")"
done
