#!/usr/bin/env bash
# Installs the Debian packages the game builds and runs with. Idempotent: it asks apt only for what
# is missing, and runs `apt-get update` only when something is.
#   scripts/install-deps.sh          the native build
#   scripts/install-deps.sh --web    also the browser build's toolchain, Chromium for its tests and
#                                    the test harness' npm packages (tests/web/package.json)
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
for arg in "$@"; do
    case "$arg" in
        --web) web=1 ;;
        *) echo "install-deps: unknown option '$arg' (expected --web)" >&2; exit 2 ;;
    esac
done

PACKAGES=(
    # build tools
    build-essential cmake ninja-build pkg-config zip
    # window, GL context, input, offscreen EGL for headless runs
    libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0
    # physics, audio, worker threads, packed assets, web GET
    libbullet-dev libopenal-dev libopenal1 libsndfile1-dev libasound2-dev libtbb-dev libphysfs-dev libcurl4-openssl-dev
    # files, log, math, images and text, command lines
    nlohmann-json3-dev libspdlog-dev libfmt-dev libglm-dev libstb-dev fonts-dejavu-core libcli11-dev
    # the fonts cut down to the characters the UI draws (pyftsubset)
    fonttools
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
)
if [[ $web -eq 1 ]]; then
    PACKAGES+=(
        # wasm toolchain (emcc with its clang/lld, binaryen) and the node it runs its tools and our
        # tests on; dpkg-dev for `apt-get source`; googletest's sources for the wasm test runner
        emscripten nodejs node-acorn dpkg-dev googletest
        # the browser the page tests drive
        chromium
    )
    # npm ships inside nodesource's nodejs; Debian's nodejs needs its own npm package
    command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
fi

# Installs the harness' npm packages by name; the browser is Debian's, never downloaded by npm.
install_web_npm() {
    [[ $web -eq 1 ]] || return 0
    if [[ -d tests/web/node_modules/puppeteer-core ]]; then
        return 0
    fi
    echo "install-deps: installing the npm packages of tests/web"
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error)
}

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
    install_web_npm
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and apt-get is not available on this system:" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them with your package manager (they are Debian package names), then run again." >&2
    exit 1
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=(sudo)
    else
        echo "install-deps: need root to install: ${missing[*]} (and sudo is not available)" >&2
        exit 1
    fi
fi

echo "install-deps: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_web_npm
