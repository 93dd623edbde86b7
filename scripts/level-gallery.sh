#!/usr/bin/env bash
# The README's level gallery: one headless screenshot of each level as it opens (120 frames, so the
# pieces have settled), box-filtered to half size.
#
#   scripts/level-gallery.sh                 # docs/levels/Level01.png .. Level12.png
#   scripts/level-gallery.sh --out /tmp/shots --levels "01 12"
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$here/build/bin/demolition"
out="$here/docs/levels"
levels="01 02 03 04 05 06 07 08 09 10 11 12"
while [[ $# -gt 0 ]]; do
    case "$1" in
        --out) out="$2"; shift 2 ;;
        --levels) levels="$2"; shift 2 ;;
        --bin) bin="$2"; shift 2 ;;
        -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "level-gallery: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
done
[[ -x "$bin" ]] || { echo "level-gallery: no game at $bin (build first)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in $levels; do
    "$bin" --headless --mute --scene "Level$n" --frames 120 --dt 0.0166667 --size 540x960 \
        --data-dir "$work/data" --analytics-out "$work/a.jsonl" --screenshot "$work/Level$n.png" --log-level warning
    python3 "$here/scripts/shrink-png.py" "$work/Level$n.png" "$out/Level$n.png"
    echo "Level$n -> $out/Level$n.png"
done
