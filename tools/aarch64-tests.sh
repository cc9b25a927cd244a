#!/usr/bin/env bash
# Cross-builds the audio path and its in-process tests for aarch64 with Debian's cross compiler
# (TESSARO_AUDIO_PATH_ONLY, tools/aarch64-toolchain.cmake) into <build folder>/aarch64, checks that the
# audio-path sources that build leaves out (those on the plug-in wrapper) compile for aarch64 too
# (check-aarch64.py, with the build folder's compile commands), and runs every test under user-mode
# emulation (qemu-user-static; ctest puts the emulator before each test program). The suite runs it as
# the test Aarch64AudioPath.
#
# Usage: aarch64-tests.sh [build folder]   (default: build/ beside tools/)
# Environment: TESSARO_JOBS (compilers and tests at once, default: the processor count).
# Without the cross compiler or the emulator it exits with 77 (ctest's skip), or fails when CI is set.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cross="$build/aarch64"
jobs="${TESSARO_JOBS:-$(nproc)}"

if ! command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 ||
    ! { command -v qemu-aarch64-static || command -v qemu-aarch64; } >/dev/null 2>&1; then
    echo "aarch64: the cross compiler or the emulator is missing (tools/setup.sh installs g++-aarch64-linux-gnu and qemu-user-static)"
    [ -n "${CI:-}" ] && exit 1
    exit 77
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

started=$SECONDS
cmake -S "$root" -B "$cross" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_AUDIO_PATH_ONLY=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/tools/aarch64-toolchain.cmake" "${launcher[@]}" >/dev/null
cmake --build "$cross" -j "$jobs"
TESSARO_JOBS="$jobs" python3 "$root/tools/check-aarch64.py" "$build" "$cross"
built=$SECONDS

cd "$cross"
status=0
ctest --output-on-failure -j "$jobs" --timeout 900 || status=$?
echo "aarch64: built in $((built - started)) s, tests run under emulation in $((SECONDS - built)) s"
exit $status
