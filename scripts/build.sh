#!/usr/bin/env bash
# Configures and builds the project into build/ (shared by scripts/run and scripts/test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
jobs="$(nproc)"
# TW_ASAN: the layer list popup test runs under AddressSanitizer (its rows rebuild the list from
# inside their own slots).
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_ASAN=ON >/dev/null
cmake --build "$root/build" --parallel "$jobs"
