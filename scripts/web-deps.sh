#!/usr/bin/env bash
# Builds the browser build's C/C++ dependencies (SDL2, Bullet, PhysicsFS, oneTBB, GoogleTest) for
# WebAssembly from Debian's source packages, once, into a cache outside the repository:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/voxel-demolition/web-deps/<key>/{st,mt}
# st is the single-threaded tree (wasm exceptions), mt the pthreads tree (every library built with
# -pthread; oneTBB only there). <key> covers the package versions, emscripten's version and our
# patches, so a package update builds a fresh tree. A second run with the tree present does nothing.
#   scripts/web-deps.sh            build if missing, print the tree
#   scripts/web-deps.sh --print    only print the tree's path (exit 1 when it is not built)
# Header-only libraries (glm, nlohmann-json, spdlog, fmt, CLI11) come from the Debian -dev packages.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

print_only=0
for arg in "$@"; do
    case "$arg" in
        --print) print_only=1 ;;
        *) echo "web-deps: unknown option '$arg' (expected --print)" >&2; exit 2 ;;
    esac
done

say() { echo "web-deps: $*" >&2; }

# Debian binary package -> its source package; the source version follows the installed binary.
declare -A SOURCE_OF=([libsdl2-dev]=libsdl2 [libbullet-dev]=bullet [libphysfs-dev]=libphysfs [libtbb-dev]=onetbb)
BINARIES=(libsdl2-dev libbullet-dev libphysfs-dev libtbb-dev googletest)

for tool in emcmake emcc dpkg-query; do
    command -v "$tool" >/dev/null 2>&1 || { say "'$tool' is missing: run scripts/install-deps.sh --web first"; exit 1; }
done
# emscripten's JS tools load acorn from Debian's node module folder
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

versions=""
for bin in "${BINARIES[@]}"; do
    v=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$bin" 2>/dev/null) ||
        { say "package '$bin' is not installed: run scripts/install-deps.sh --web first"; exit 1; }
    versions+="$v"$'\n'
done
versions+="emscripten $(emcc -dumpversion 2>/dev/null)"$'\n'
# Raise RECIPE when the build options below change, so that existing caches are rebuilt.
RECIPE=1
patch_sum=$(cat scripts/web-patches/*.patch | sha256sum | cut -c1-12)
versions+="patches $patch_sum"$'\n'"recipe $RECIPE"$'\n'
key=$(printf '%s' "$versions" | sha256sum | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/voxel-demolition/web-deps
tree=$cache_root/$key

if [[ -f $tree/VERSIONS ]]; then
    [[ $print_only -eq 1 ]] || say "cache present, nothing to build: $tree"
    echo "$tree"
    exit 0
fi
if [[ $print_only -eq 1 ]]; then
    say "no dependency cache for these package versions (run scripts/web-deps.sh)"
    exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 6)) && jobs=6
work=$cache_root/work-$key
rm -rf "$work" "$tree"
mkdir -p "$work/src"
started=$SECONDS

# apt-get source needs deb-src entries: add them for the suites of the machine's own Debian entries.
ensure_deb_src() {
    if apt-cache showsrc libphysfs 2>/dev/null | grep -q '^Package:'; then
        return 0
    fi
    local list=/etc/apt/sources.list.d/voxel-demolition-src.sources
    say "adding deb-src entries ($list) and updating the package lists"
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    local entries=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f && $f != "$list" ]] || continue
        # deb822 stanzas of type deb on Debian's archive, copied as deb-src
        entries+=$(awk 'BEGIN{RS="";ORS="\n\n"} /(^|\n)Types:[^\n]*deb/ && /debian/ {
                        gsub(/(^|\n)#[^\n]*/, ""); sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
        entries+=$'\n\n'
    done
    if [[ -f /etc/apt/sources.list ]]; then
        while read -r type rest; do
            [[ $type == deb ]] && entries+="Types: deb-src"$'\n'"$(awk '{printf "URIs: %s\nSuites: %s\nComponents:", $1, $2; for (i=3;i<=NF;i++) printf " %s", $i; print ""}' <<<"$rest")"$'\n\n'
        done < <(grep -E '^deb ' /etc/apt/sources.list | sed -E 's/\[[^]]*\] //')
    fi
    if [[ -z ${entries//[$'\n']/} ]]; then
        say "found no Debian apt entries to derive deb-src entries from"
        exit 1
    fi
    printf '%s' "$entries" | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -qq
}

# Unpacks the source package that built the installed binary, into $work/src/<source>.
fetch_source() {
    local bin=$1 src=${SOURCE_OF[$1]} ver
    ver=$(dpkg-query -W -f='${source:Version}' "$bin")
    say "fetching source $src $ver"
    mkdir -p "$work/fetch/$src"
    (cd "$work/fetch/$src" && apt-get source -qq "$src=$ver" >/dev/null 2>&1) ||
        { say "apt-get source $src=$ver failed"; exit 1; }
    local unpacked
    unpacked=$(find "$work/fetch/$src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [[ -n $unpacked ]] && mv "$unpacked" "$work/src/$src"
    rm -rf "$work/fetch/$src"
    [[ -d $work/src/$src ]] || { say "could not unpack $src"; exit 1; }
}

apply_patches() {
    local src=$1
    for p in scripts/web-patches/"$src"-*.patch; do
        [[ -f $p ]] || continue
        say "patching $src ($(basename "$p"))"
        patch -d "$work/src/$src" -p1 -s <"$repo/$p"
    done
}

# build <variant st|mt> <name> <source dir> [cmake options...]
build() {
    local variant=$1 name=$2 dir=$3
    shift 3
    local flags="-fwasm-exceptions"
    # wasm exceptions do not catch in pthreads builds of this emscripten: the threaded tree uses
    # emscripten's JS exceptions
    [[ $variant == mt ]] && flags="-pthread -fexceptions"
    local t0=$SECONDS
    say "building $name ($variant) ..."
    emcmake cmake -S "$dir" -B "$work/build/$variant/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$tree/$variant" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_POLICY_DEFAULT_CMP0077=NEW -DBUILD_SHARED_LIBS=OFF "$@" >"$work/build-$variant-$name.log" 2>&1 &&
        cmake --build "$work/build/$variant/$name" --parallel "$jobs" >>"$work/build-$variant-$name.log" 2>&1 &&
        cmake --install "$work/build/$variant/$name" >>"$work/build-$variant-$name.log" 2>&1 ||
        { say "building $name ($variant) failed; log: $work/build-$variant-$name.log"; tail -20 "$work/build-$variant-$name.log" >&2; exit 1; }
    say "built $name ($variant) in $((SECONDS - t0)) s"
}

command -v ninja >/dev/null 2>&1 || { say "ninja is missing: run scripts/install-deps.sh"; exit 1; }
ensure_deb_src
for bin in libsdl2-dev libbullet-dev libphysfs-dev libtbb-dev; do
    fetch_source "$bin"
    apply_patches "${SOURCE_OF[$bin]}"
done

# Both trees of a library build side by side (configuring is mostly one core's work), each with half
# the jobs. The pure libraries' needs come first, then the window and physics libraries the game adds.
both() {
    local pids=() status=0
    jobs=$(((jobs_total + 1) / 2))
    for variant in st mt; do
        "$@" "$variant" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    jobs=$jobs_total
    [[ $status -eq 0 ]] || exit 1
}
physfs() {
    build "$1" physfs "$work/src/libphysfs" -DPHYSFS_BUILD_SHARED=OFF -DPHYSFS_BUILD_STATIC=ON \
        -DPHYSFS_BUILD_TEST=OFF -DPHYSFS_BUILD_DOCS=OFF
}
googletest() {
    build "$1" googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON \
        -Dgtest_disable_pthreads=$([[ $1 == mt ]] && echo OFF || echo ON)
}
bullet() {
    build "$1" bullet "$work/src/bullet" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
        -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}
sdl2() {
    build "$1" sdl2 "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=$([[ $1 == mt ]] && echo ON || echo OFF)
}
jobs_total=$jobs
both physfs
both googletest
# oneTBB needs threads: only the threaded tree has it (the single-threaded build runs jobs inline)
build mt onetbb "$work/src/onetbb" -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBB_STRICT=OFF \
    -DTBBMALLOC_BUILD=OFF -DTBB_ENABLE_IPO=OFF
both bullet
both sdl2

printf '%s' "$versions" >"$tree/VERSIONS"
rm -rf "$work"
say "done in $((SECONDS - started)) s: $tree"
echo "$tree"
