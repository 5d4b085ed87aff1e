#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them all; then builds them once more as a plain optimized Release build and runs them
# there too, where the allocator and the optimizer behave as in the shipped program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:${LSAN_OPTIONS:-}"
# Compiler results are shared between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Both build folders take the symbol icons from one npm install.
icons=(-DQUELLOR_TABLER_ICONS_DIR="$PWD/build/third_party/tabler-icons")
# A warning fails the build, in both passes.
strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# The benchmarks are built and run by the Release pass below, where their figures mean something.
# Every file compiles on its own here (a build folder configured before keeps what it cached: the
# grouping is turned off by name).
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELLOR_SANITIZE=ON -DQUELLOR_BENCH=OFF -DQUELLOR_UNITY=OFF \
  "${icons[@]}" "${strict[@]}" > /dev/null
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j "$(nproc)" "$@"
# The optimized pass is configured as the program that run.sh builds (scripts/optimized-build.sh).
source scripts/optimized-build.sh
cmake -S . -B build/release-tests "${optimized[@]}" > /dev/null
cmake --build build/release-tests
ctest --test-dir build/release-tests --output-on-failure -j "$(nproc)" "$@"
