#!/usr/bin/env bash
# Soak run: plays the game over and over for a while and fails when it leaks or logs an error.
#
#   scripts/soak.sh                                   # 10 minutes over the twelve levels
#   scripts/soak.sh --seconds 60 --scenes "VoxelShowcase AudioShowcase"
#   scripts/soak.sh --in-process --seconds 600 -- --workers 2
#
# Two ways to loop:
# - per scene (default): every loop runs each scene of --scenes in a process of its own for
#   --frames frames (headless, offscreen rendering; --no-render for logic only). The figures of loop 1 are the
#   reference for every later loop.
# - --in-process: one game process runs for the whole time (stopped with SIGINT, which the game
#   answers by quitting cleanly) from Boot, with the machine player going round the level list
#   (--autoplay --autoplay-loops 0); a loop starts at each entry of the first scene of --scenes.
#   The resident memory at the start of loop 2 (after the first loop) is the reference.
#
# Read from `demolition --stats` (stats: lines) and the log. It fails (exit 1) when
# - the resident memory at the start of a loop (per scene: at the scene's exit) grows by more than
#   10 % over the figure after the first loop,
# - a scene is entered with more game objects, engine objects or job buffers than at its
#   reference entry (something of the level before stayed behind): per scene, its run in loop 1;
#   in one process, its first entry after the first loop,
# - job buffers are still alive after the world is gone,
# - any error line is logged, or the game exits with a failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$here/build/bin/demolition"
seconds=600
scenes="Level01 Level02 Level03 Level04 Level05 Level06 Level07 Level08 Level09 Level10 Level11 Level12"
frames=600
inProcess=0
render="--headless"
keep=""
extra=()

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    cat <<EOF
Options:
  --seconds S    how long to soak (default 600)
  --minutes M    the same in minutes
  --scenes LIST  scenes to loop over, per-scene mode; in one process the first one starts a loop
                 (default: "$scenes")
  --frames N     frames per scene run, per-scene mode (default $frames)
  --in-process   one process for the whole soak (the game changes scenes itself)
  --no-render    no rendering at all (default: offscreen rendering, --headless)
  --bin PATH     the game (default build/bin/demolition)
  --keep DIR     keep every run's output in DIR (default: a temporary folder, removed)
  -- ARGS        further arguments for every game run
EOF
}

die() { echo "soak: $*" >&2; exit 2; }

while [[ $# -gt 0 ]]; do
    case "$1" in
        --seconds) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || die "--seconds needs a whole number"; seconds=$2; shift 2 ;;
        --minutes) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || die "--minutes needs a whole number"; seconds=$(($2 * 60)); shift 2 ;;
        --scenes) [[ $# -ge 2 && -n "$2" ]] || die "--scenes needs a list"; scenes=$2; shift 2 ;;
        --frames) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || die "--frames needs a positive number"; frames=$2; shift 2 ;;
        --in-process) inProcess=1; shift ;;
        --no-render) render="--no-render"; shift ;;
        --bin) [[ $# -ge 2 ]] || die "--bin needs a path"; bin=$2; shift 2 ;;
        --keep) [[ $# -ge 2 ]] || die "--keep needs a folder"; keep=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        --) shift; extra=("$@"); break ;;
        *) die "unknown option $1 (see --help)" ;;
    esac
done
[[ -x "$bin" ]] || die "$bin is not built (cmake --build build) or not executable"
[[ "$seconds" -gt 0 ]] || die "--seconds must be above 0"

if [[ -n "$keep" ]]; then
    mkdir -p "$keep"
    work=$keep
else
    work=$(mktemp -d -t soak.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
dataDir="$work/data"
mkdir -p "$dataDir"

errors=0     # error lines logged
failures=()  # what went wrong, one line each
report=()    # RSS figures for the summary

# One game run: output (stdout and stderr) into $1, arguments after it. Returns the exit status.
run_game() {
    local out=$1
    shift
    local status=0
    "$@" >"$out" 2>&1 || status=$?
    local found
    found=$(grep -c '^\[error\]' "$out" || true)
    if [[ "$found" -gt 0 ]]; then
        errors=$((errors + found))
        failures+=("$(basename "$out"): $found error line(s), first: $(grep -m1 '^\[error\]' "$out")")
    fi
    local left
    left=$(sed -n 's/^stats: after teardown: job buffers \([0-9]*\).*/\1/p' "$out" | tail -1)
    if [[ -z "$left" ]]; then
        failures+=("$(basename "$out"): no stats after teardown (exit status $status; did it crash?)")
    elif [[ "$left" -ne 0 ]]; then
        failures+=("$(basename "$out"): $left job buffer(s) alive after the world was gone")
    fi
    return $status
}

# Compares one scene entry with the reference entry of the same scene (kept in $work/first.*): per
# scene, its run in loop 1; in one process, its first entry after the first loop.
refLabel="its entry in loop 1"
# $1 loop, $2 scene, $3 "objects engineObjects jobBuffers" of this entry.
check_entry() {
    local loop=$1 scene=$2 figures=$3 key
    key="$work/first.$(echo "$scene" | tr -c 'A-Za-z0-9_\n' '_')"
    if [[ ! -f "$key" ]]; then
        echo "$figures" >"$key"
        return
    fi
    read -r o0 e0 b0 <"$key"
    read -r o1 e1 b1 <<<"$figures"
    [[ "$o1" -le "$o0" ]] || failures+=("loop $loop: $scene entered with $o1 game objects, $o0 at $refLabel")
    [[ "$e1" -le "$e0" ]] || failures+=("loop $loop: $scene entered with $e1 engine objects, $e0 at $refLabel")
    [[ "$b1" -le "$b0" ]] || failures+=("loop $loop: $scene entered with $b1 job buffers, $b0 at $refLabel")
}

# "objects 9, components 19, engine objects 40, job buffers 15, rss 24.4 MB" -> "9 40 15 24.4"
figures_of() {
    sed -n 's/.*: objects \([0-9]*\), components [0-9]*, engine objects \([0-9]*\), job buffers \([0-9]*\), rss \([0-9.]*\) MB.*/\1 \2 \3 \4/p'
}

# RSS check: $1 label, $2 reference MB, $3 MB now.
check_rss() {
    if awk -v a="$2" -v b="$3" 'BEGIN { exit !(b > a * 1.10) }'; then
        failures+=("$1: rss $3 MB, more than 10 % above $2 MB after the first loop")
    fi
}

common=("$render" --mute --stats --dt 0.0166667 --data-dir "$dataDir" --log-level info)
start=$(date +%s)
deadline=$((start + seconds))
loops=0

if [[ $inProcess -eq 1 ]]; then
    refLabel="its first entry after loop 1"
    out="$work/in-process.log"
    echo "soak: one process for ${seconds}s: $bin ${common[*]} ${extra[*]}"
    status=0
    # --foreground: timeout sends its one SIGINT to the game only. Without it the signal also goes
    # to timeout's process group, the game takes the second one for an impatient Ctrl-C and ends at
    # once, without its exit figures.
    run_game "$out" timeout --foreground -s INT -k 30 "$seconds" "$bin" "${common[@]}" --autoplay --autoplay-loops 0 \
        "${extra[@]}" || status=$?
    # timeout answers 124 when it had to stop the game; the game quits cleanly on SIGINT.
    if [[ $status -ne 0 && $status -ne 124 ]]; then failures+=("the game exited with status $status"); fi
    read -r -a sceneList <<<"$scenes"
    first=${sceneList[0]}
    loop=0
    baseline=""
    while IFS= read -r line; do
        scene=$(sed -n 's/^stats: scene \(.*\) at frame .*/\1/p' <<<"$line")
        [[ -n "$scene" ]] || continue
        read -r objects engineObjects buffers rss <<<"$(figures_of <<<"$line")"
        [[ ${#report[@]} -gt 0 ]] || report+=("rss at start ($scene): $rss MB")
        if [[ "$scene" == "$first" ]]; then
            if [[ $loop -gt 0 ]]; then report+=("rss after loop $loop: $rss MB"); fi
            if [[ $loop -eq 1 ]]; then baseline=$rss; elif [[ $loop -gt 1 ]]; then check_rss "loop $((loop + 1)) start" "$baseline" "$rss"; fi
            loop=$((loop + 1))
            report+=("loop $loop, $first entered with: objects $objects, engine objects $engineObjects, job buffers $buffers")
        fi
        # The first loop fills the pools (sound and particle players) and caches; each scene's first
        # entry after it is the reference for the entries that follow.
        [[ $loop -lt 2 ]] || check_entry "$loop" "$scene" "$objects $engineObjects $buffers"
    done <"$out"
    loops=$loop
    endRss=$(sed -n 's/^stats: exit: .*; rss \([0-9.]*\) MB.*/\1/p' "$out" | tail -1)
    report+=("rss at the end: ${endRss:-?} MB")
    [[ -z "$baseline" || -z "$endRss" ]] || check_rss "end" "$baseline" "$endRss"
    [[ $loop -gt 1 ]] || report+=("note: the game never came back to $first; no loop was completed")
else
    read -r -a sceneList <<<"$scenes"
    echo "soak: ${seconds}s over ${sceneList[*]}, $frames frames each"
    declare -A firstRss
    while [[ $(date +%s) -lt $deadline || $loops -eq 0 ]]; do
        loops=$((loops + 1))
        loopRss=""
        for scene in "${sceneList[@]}"; do
            out="$work/loop$loops-$scene.log"
            status=0
            run_game "$out" "$bin" "${common[@]}" --scene "$scene" --frames "$frames" "${extra[@]}" || status=$?
            if [[ $status -ne 0 ]]; then failures+=("loop $loops: $scene exited with status $status"); fi
            line=$(grep -m1 "^stats: scene $scene at" "$out" || true)
            if [[ -n "$line" ]]; then
                read -r objects engineObjects buffers _ <<<"$(figures_of <<<"$line")"
                check_entry "$loops" "$scene" "$objects $engineObjects $buffers"
            fi
            rss=$(sed -n 's/^stats: exit: .*; rss \([0-9.]*\) MB.*/\1/p' "$out" | tail -1)
            [[ -n "$rss" ]] || continue
            loopRss+="$scene $rss MB, "
            if [[ -z "${firstRss[$scene]:-}" ]]; then firstRss[$scene]=$rss; else check_rss "loop $loops: $scene" "${firstRss[$scene]}" "$rss"; fi
        done
        [[ $loops -gt 1 ]] || report+=("rss at exit, loop 1: ${loopRss%, }")
        lastRss="rss at exit, loop $loops: ${loopRss%, }"
        [[ ${#failures[@]} -eq 0 ]] || break # the first loop that fails says enough
    done
    [[ $loops -eq 1 ]] || report+=("$lastRss")
    for scene in "${sceneList[@]}"; do
        highest=$(cat "$work"/loop*-"$scene".log 2>/dev/null | sed -n 's/^stats: exit: .*; rss \([0-9.]*\) MB.*/\1/p' | sort -g | tail -1)
        report+=("highest rss at exit of $scene over all loops: ${highest:-?} MB")
    done
fi

elapsed=$(($(date +%s) - start))
echo "soak: $loops loop(s) in ${elapsed}s; error lines: $errors"
for line in "${report[@]}"; do echo "  $line"; done
if [[ ${#failures[@]} -gt 0 ]]; then
    echo "soak: FAILED"
    for line in "${failures[@]:0:20}"; do echo "  $line"; done
    [[ ${#failures[@]} -le 20 ]] || echo "  ... and $((${#failures[@]} - 20)) more"
    [[ -n "$keep" ]] || echo "  (run with --keep DIR to keep the game output)"
    exit 1
fi
echo "soak: passed"
