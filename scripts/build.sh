#!/usr/bin/env bash
# Configures and builds the project into build/ (shared by scripts/run and scripts/test); the
# targets named as arguments only, or everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
jobs="$(nproc)"
# TW_ASAN: the layer list popup test runs under AddressSanitizer (its rows rebuild the list from
# inside their own slots).
# Line tables only (-g1): crash backtraces keep their files and lines, and the build stays quick on
# two cores. ccache, when installed, makes a rebuild of unchanged files nearly free.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" # hits across clones in other folders
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DTW_ASAN=ON "${launcher[@]}" >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$root/build" --parallel "$jobs" "${targets[@]}"
