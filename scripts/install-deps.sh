#!/usr/bin/env bash
# Installs the Debian packages the game builds and runs with. Idempotent: it asks apt only for what
# is missing, and runs `apt-get update` only when something is.
set -euo pipefail

PACKAGES=(
    # build tools
    build-essential cmake ninja-build pkg-config zip
    # window, GL context, input, offscreen EGL for headless runs
    libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0
    # physics, audio, worker threads, packed assets, web GET
    libbullet-dev libopenal-dev libopenal1 libsndfile1-dev libasound2-dev libtbb-dev libphysfs-dev libcurl4-openssl-dev
    # files, log, math, images and text, command lines
    nlohmann-json3-dev libspdlog-dev libfmt-dev libglm-dev libstb-dev fonts-dejavu-core libcli11-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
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
