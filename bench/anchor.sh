# Sourced by the benchmarks that print a figure beside an earlier commit's: builds that commit
# once from this repository's history, without tests, into a folder of its own.
# Usage: build_anchor SRC COMMIT DIR TARGET...   (DIR/build holds the programs afterwards)
build_anchor() {
    local src=$1 commit=$2 dir=$3
    shift 3
    echo "# building the anchor $commit in $dir" >&2
    rm -rf "$dir" && mkdir -p "$dir/src"
    git -C "$src" archive "$commit" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUIMBARO_TESTS=OFF -DQUIMBARO_BENCH=OFF >"$dir/configure.log" 2>&1
    cmake --build "$dir/build" -j 6 --target "$@" >"$dir/build.log" 2>&1
}
