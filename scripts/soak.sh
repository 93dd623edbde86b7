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
# - --in-process: one game process runs from Boot, with the machine player going round the level
#   list (--autoplay --autoplay-loops 0) until the time is up (--autoplay-seconds: the loop under
#   way is finished, and the game quits as the next one starts, so that its exit figures compare
#   with the others); a loop starts at each entry of the first scene of --scenes. The resident
#   memory at the start of loop 2 (after the first loop) is the reference.
#
# Read from `demolition --stats` (stats: lines) and the log. It fails (exit 1) when
# - the resident memory at the start of a loop (per scene: at the scene's exit) grows by more than
#   10 % over the figure after the first loop, at two loops in a row or at the end,
# - a scene is entered with more game objects, engine objects or job buffers than at its
#   reference entry (something of the level before stayed behind) at its last entry of the soak:
#   per scene, its run in loop 1 is the reference; in one process, its first entry after the first
#   loop (earlier entries over it that later ones are back from are notes),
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
rm -f "$work"/first.* "$work"/overs.* "$work"/last.* "$work"/rss-over.* # a kept folder's last run

errors=0     # error lines logged
failures=()  # what went wrong, one line each
report=()    # RSS figures for the summary

# Counts the error lines of a game run's output $1 and checks its after-teardown figures.
check_output() {
    local out=$1 status=$2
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
}

# One game run: output (stdout and stderr) into $1, arguments after it. Returns the exit status.
run_game() {
    local out=$1
    shift
    local status=0
    "$@" >"$out" 2>&1 || status=$?
    check_output "$out" $status
    return $status
}

# In one process: the game ends the run itself as the pass under way when the time is up ends
# (--autoplay-seconds), on the first frame of the next pass, so that its exit figures compare with
# the loop starts. A game still running half an hour after that is stopped with SIGINT (it quits
# cleanly), and killed when it does not answer within half a minute.
stop_if_stuck() {
    local pid=$1 giveUp=$((deadline + 1800))
    while [[ $(date +%s) -lt $giveUp ]]; do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 1
    done
    echo "soak: the game is still running half an hour after the time was up; stopping it" >&2
    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# Compares one scene entry with the reference entry of the same scene (kept in $work/first.*): per
# scene, its run in loop 1; in one process, its first entry after the first loop. What a level
# change leaks stays, so a scene whose last entry of the soak is still over its reference fails;
# entries over it that later ones are back from are listed as notes: something of the level before
# can still be finishing as the next one starts (a pooled sound player still playing the win
# sound: one object, three engine objects, gone a moment later).
refLabel="its entry in loop 1"
# $1 loop, $2 scene, $3 "objects engineObjects jobBuffers" of this entry.
check_entry() {
    local loop=$1 scene=$2 figures=$3 name key over
    name=$(echo "$scene" | tr -c 'A-Za-z0-9_\n' '_')
    key="$work/first.$name"
    if [[ ! -f "$key" ]]; then
        echo "$figures" >"$key"
        return
    fi
    read -r o0 e0 b0 <"$key"
    read -r o1 e1 b1 <<<"$figures"
    over=""
    [[ "$o1" -le "$o0" ]] || over+="$o1 game objects ($o0 at $refLabel), "
    [[ "$e1" -le "$e0" ]] || over+="$e1 engine objects ($e0), "
    [[ "$b1" -le "$b0" ]] || over+="$b1 job buffers ($b0), "
    if [[ -n "$over" ]]; then
        echo "loop $loop: ${over%, }" >"$work/last.$name"
        echo "$loop" >>"$work/overs.$name"
    else
        rm -f "$work/last.$name"
    fi
}

# After the last entry: scenes still over their reference fail; earlier overs are notes.
judge_entries() {
    local file scene
    for file in "$work"/overs.*; do
        [[ -f "$file" ]] || continue
        scene=${file##*/overs.}
        if [[ -f "$work/last.$scene" ]]; then
            failures+=("$scene entered over its reference at its last entry, $(cat "$work/last.$scene") (over it in loops $(tr '\n' ' ' <"$file" | sed 's/ $//'))")
        else
            report+=("note: $scene was entered over its reference in loop(s) $(tr '\n' ' ' <"$file" | sed 's/ $//'), and back to it later")
        fi
    done
}

# "objects 9, components 19, engine objects 40, job buffers 15, rss 24.4 MB" -> "9 40 15 24.4"
figures_of() {
    sed -n 's/.*: objects \([0-9]*\), components [0-9]*, engine objects \([0-9]*\), job buffers \([0-9]*\), rss \([0-9.]*\) MB.*/\1 \2 \3 \4/p'
}

# RSS check: $1 what is measured (figures of one kind are compared in turn), $2 label, $3 reference
# MB, $4 MB now, $5 "last" for a figure no other of its kind follows. A figure over the bound counts
# when the next one of its kind is over it too, or when it is the last: growth stays, while a
# figure taken as the level before was still letting go of its memory (a collider being cooked
# on a worker as the level ended) is high once.
check_rss() {
    local key label=$2 reference=$3 now=$4 last=${5:-}
    key="$work/rss-over.$(echo "$1" | tr -c 'A-Za-z0-9_\n' '_')"
    if ! awk -v a="$reference" -v b="$now" 'BEGIN { exit !(b > a * 1.10) }'; then
        if [[ -f "$key" ]]; then
            report+=("note: rss more than 10 % above $reference MB once, at $(cat "$key"); back to $now MB at $label")
            rm -f "$key"
        fi
        return
    fi
    if [[ -f "$key" ]]; then
        failures+=("$label: rss $now MB, more than 10 % above $reference MB after the first loop, as at $(cat "$key")")
    elif [[ -n "$last" ]]; then
        failures+=("$label: rss $now MB, more than 10 % above $reference MB after the first loop")
    fi
    echo "$label ($now MB)" >"$key"
}

# RSS figures over the bound once, with no later figure of their kind to confirm or clear them.
note_unconfirmed_rss() {
    local key
    for key in "$work"/rss-over.*; do
        [[ -f "$key" ]] || continue
        report+=("note: rss more than 10 % above the reference once, at its last figure: $(cat "$key")")
    done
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
    read -r -a sceneList <<<"$scenes"
    first=${sceneList[0]}
    "$bin" "${common[@]}" --autoplay --autoplay-loops 0 --autoplay-seconds "$seconds" "${extra[@]}" >"$out" 2>&1 &
    game=$!
    stop_if_stuck "$game" &
    stopper=$!
    wait "$game" || status=$?
    kill "$stopper" 2>/dev/null || true
    wait "$stopper" 2>/dev/null || true
    # Status 1 with the machine player's tables: a level was lost in some pass (see the tables),
    # which says nothing about leaks. Anything else is a failure.
    if [[ $status -eq 1 ]] && grep -q '^autoplay: .* level(s) won' "$out"; then
        report+=("note: the machine player lost a level: $(grep '^autoplay: .* level(s) won' "$out" | grep -v ' \([0-9]*\) of \1 ' | head -1)")
    elif [[ $status -ne 0 ]]; then
        failures+=("the game exited with status $status")
    fi
    check_output "$out" $status
    loop=0
    baseline=""
    while IFS= read -r line; do
        scene=$(sed -n 's/^stats: scene \(.*\) at frame .*/\1/p' <<<"$line")
        [[ -n "$scene" ]] || continue
        read -r objects engineObjects buffers rss <<<"$(figures_of <<<"$line")"
        [[ ${#report[@]} -gt 0 ]] || report+=("rss at start ($scene): $rss MB")
        if [[ "$scene" == "$first" ]]; then
            if [[ $loop -gt 0 ]]; then report+=("rss after loop $loop: $rss MB"); fi
            if [[ $loop -eq 1 ]]; then baseline=$rss; elif [[ $loop -gt 1 ]]; then check_rss loopStart "loop $((loop + 1)) start" "$baseline" "$rss"; fi
            loop=$((loop + 1))
            report+=("loop $loop, $first entered with: objects $objects, engine objects $engineObjects, job buffers $buffers")
        fi
        # The first loop fills the pools (sound and particle players) and caches; each scene's first
        # entry after it is the reference for the entries that follow.
        [[ $loop -lt 2 ]] || check_entry "$loop" "$scene" "$objects $engineObjects $buffers"
    done <"$out"
    loops=$((loop > 0 ? loop - 1 : 0)) # the game quits as the last one starts
    endRss=$(sed -n 's/^stats: exit: .*; rss \([0-9.]*\) MB.*/\1/p' "$out" | tail -1)
    endScene=$(grep '^stats: scene ' "$out" | tail -1 | sed -n 's/^stats: scene \(.*\) at frame .*/\1/p')
    report+=("rss at the end (exit, in ${endScene:-?}): ${endRss:-?} MB")
    [[ -z "$baseline" || -z "$endRss" ]] || check_rss loopStart "end" "$baseline" "$endRss" last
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
            if [[ -z "${firstRss[$scene]:-}" ]]; then firstRss[$scene]=$rss; else check_rss "$scene" "loop $loops: $scene" "${firstRss[$scene]}" "$rss"; fi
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

judge_entries
note_unconfirmed_rss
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
