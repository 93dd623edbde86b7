#!/usr/bin/env bash
# Lets the machine player play every level of the game, one run per level, recording every Nth
# frame, and lays each level's frames out as a contact sheet (OUT/LevelNN.png). Prints the player's
# table for each level and a summary; exits 0 only when every level was won.
#
#   scripts/play-all.sh                      # all levels, headless, a frame every 30
#   scripts/play-all.sh --every 15 --out /tmp/play --max-attempts 5
#   scripts/play-all.sh --levels "1 2"       # only these levels (numbers from 1, or scene names)
#   scripts/play-all.sh --record DIR         # also keep a replay of each level's run (DIR/LevelNN.replay)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
out=play-all
every=30
attempts=3
levels=""
record=""
usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    echo "options: --build DIR (default build)  --out DIR (default play-all)  --every N (default 30)"
    echo "         --max-attempts K (default 3)  --levels \"N ...\" (default: every level)  --record DIR"
}
while [[ $# -gt 0 ]]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --out) out="$2"; shift 2 ;;
        --every) every="$2"; shift 2 ;;
        --max-attempts) attempts="$2"; shift 2 ;;
        --levels) levels="$2"; shift 2 ;;
        --record) record="$2"; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "play-all: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[[ "$every" =~ ^[1-9][0-9]*$ ]] || { echo "play-all: --every wants a positive number" >&2; exit 2; }
[[ "$attempts" =~ ^[1-9][0-9]*$ ]] || { echo "play-all: --max-attempts wants a positive number" >&2; exit 2; }

game="$build/bin/demolition"
sheet="$build/bin/contact-sheet"
for tool in "$game" "$sheet"; do
    [[ -x "$tool" ]] || { echo "play-all: $tool is missing (build the game first: scripts/build.sh)" >&2; exit 2; }
done
mkdir -p "$out"
data="$out/data"
mkdir -p "$data"
[[ -z "$record" ]] || mkdir -p "$record"

summary="$out/summary.txt"
: > "$summary"
failed=0
played=0
n=1
while :; do
    if [[ -n "$levels" ]]; then
        set -- $levels
        [[ $played -lt $# ]] || break
        shift "$played"
        n="$1"
    fi
    if [[ "$n" =~ ^[0-9]+$ ]]; then name=$(printf "Level%02d" "$n"); else name="$n"; fi
    frames="$out/frames/$name"
    rm -rf "$frames"
    log="$out/$name.log"
    echo "play-all: level $n ..."
    status=0
    replay=()
    level_data="$data"
    if [[ -n "$record" ]]; then
        # A replay repeats from the stored settings its run started with: each level gets a fresh folder.
        level_data="$data/$name"
        rm -rf "$level_data"
        replay=(--record-input "$record/$name.replay")
    fi
    "$game" --autoplay --level "$n" --max-attempts "$attempts" --headless --mute --data-dir "$level_data" \
        --record "$frames" --record-every "$every" --log-level info "${replay[@]}" >"$log" 2>&1 || status=$?
    if grep -q "Autoplay: there is no level" "$log"; then
        [[ -z "$levels" ]] && break
        echo "play-all: there is no level $n" >&2
        failed=1
        played=$((played + 1))
        continue
    fi
    played=$((played + 1))
    # The table rows of this run (everything after the header line).
    awk '/^level  scene/ {on = 1; next} /^autoplay: / {on = 0} on' "$log" >>"$summary"
    [[ $status -eq 0 ]] || failed=1
    shopt -s nullglob
    shots=("$frames"/*.png)
    shopt -u nullglob
    if [[ ${#shots[@]} -gt 0 ]]; then
        "$sheet" -o "$out/$name.png" "${shots[@]}" --columns 6 --thumb-width 160 --most 36
    else
        echo "play-all: level $n recorded no frames" >&2
    fi
    [[ -n "$levels" ]] || n=$((n + 1))
done

echo
printf "%5s  %-16s %-6s%8s%10s%10s\n" level scene result bombs seconds attempts
cat "$summary"
won=$(grep -c " won " "$summary" || true)
echo "play-all: $won of $played level(s) won; sheets in $out/"
[[ $played -gt 0 && $failed -eq 0 ]]
