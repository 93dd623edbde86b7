# Sourced by scripts/sanitize.sh and scripts/tsan.sh: configures a sanitizer build in a folder of its
# own (ccache and Ninja when the machine has them, benches off).
#   configure_sanitized_build DIR "COMPILE FLAGS" "LINK FLAGS"
configure_sanitized_build() {
    local dir=$1 flags=$2 link_flags=$3
    local launcher=() generator=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    if [[ ! -f $dir/CMakeCache.txt ]] && command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDEMOLITION_BENCH=OFF \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
        "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" >/dev/null
}
