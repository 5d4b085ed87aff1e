# Sourced by the scripts that build the optimized program, from the top folder: scripts/test.sh's
# second pass (build/release-tests) and the program that run.sh and the scripts that look at it
# build (build/release). Both folders are configured alike, so that each finds the other's compiles
# in the compiler cache, which other clones of the project share too: Release at -O2, the files of
# each folder in their unity groups (the fastest standard build), a warning an error, and one
# install of the symbol icons.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
optimized=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQUELLOR_UNITY=ON
  "-DQUELLOR_TABLER_ICONS_DIR=$PWD/build/third_party/tabler-icons" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

# build_program <target>...: configures build/release and builds the targets there.
build_program() {
  cmake -S . -B build/release "${optimized[@]}" -DQUELLOR_BENCH=OFF > /dev/null
  cmake --build build/release --target "$@"
}
