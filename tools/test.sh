#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test through ctest (the audio path's tests on
# aarch64 too, cross-built and run under emulation as the test Aarch64AudioPath).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSARO_BUILD_DIR:-$root/build}"

# setup.sh installs espeak-ng, so the tests that speak a phrase must run here: under CI they fail, not skip,
# when it is missing.
export CI="${CI:-1}"

bash "$root/tools/setup.sh"
bash "$root/tools/build.sh"

cd "$build"
ctest --output-on-failure -j "${TESSARO_JOBS:-$(nproc)}" --timeout 900
