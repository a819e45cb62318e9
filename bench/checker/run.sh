#!/usr/bin/env bash
# The stage checker's speed on the shipped campaign, beside the checker as it was before it
# became a library (commit ANCHOR, built from this repository's history in the same run):
# each stage's --check on one core (time and engine states, and whether both found the same
# script), the whole campaign's --check (wall time, all cores), and the longest slice of work
# the editor would wait for.
# Usage: bench/checker/run.sh [BUILD_DIR] [ANCHOR]   (default: build, e691b1f)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
anchor=${2:-e691b1f}
new="$build/game/shell/quimbaro"
slices="$build/bench/checker/checker_slices"
for f in "$new" "$slices"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 2; }
done
# The anchor, built once per commit beside the build.
old_dir="$build/bench-checker-anchor-$anchor"
old="$old_dir/build/game/shell/quimbaro"
. "$here/../anchor.sh"
[ -x "$old" ] || build_anchor "$src" "$anchor" "$old_dir" quimbaro
core=$(( $(nproc) - 1 ))
now() { date +%s.%N; }
# "passed in 0.25 s (19428 engine states)" -> "0.25 19428 passed"
figures() { sed -n 's/.*: \([a-zA-Z]*\) in \([0-9.]*\) s (\([0-9]*\) engine states)$/\2 \3 \1/p'; }
script() { grep ': winning script' | sed 's/^[^:]*: //' | md5sum | cut -c1-8; }

echo "# one stage at a time on core $core: seconds and engine states, this build beside $anchor"
printf '%-12s %10s %8s %10s %8s %7s %s\n' stage old_s old_st new_s new_st speedup script
for f in "$src"/campaign/etapa*.pas; do
    o=$(taskset -c "$core" "$old" --check "$f")
    n=$(taskset -c "$core" "$new" --check "$f")
    read -r os ost ov <<<"$(figures <<<"$o")"
    read -r ns nst nv <<<"$(figures <<<"$n")"
    same=$([ "$(script <<<"$o")" = "$(script <<<"$n")" ] && echo same || echo DIFFERENT)
    printf '%-12s %10s %8s %10s %8s %6.1fx %s %s/%s\n' "$(basename "$f")" "$os" "$ost" "$ns" "$nst" \
        "$(echo "$os / ($ns + 0.005)" | bc -l)" "$same" "$ov" "$nv"
done | sort -V
echo "# the whole campaign, all cores: wall seconds"
t0=$(now); "$old" --check "$src"/campaign/etapa*.pas >/dev/null; t1=$(now)
"$new" --check "$src"/campaign/etapa*.pas >/dev/null; t2=$(now)
printf 'campaign     old %.2f s   new %.2f s\n' "$(echo "$t1 - $t0" | bc -l)" "$(echo "$t2 - $t1" | bc -l)"
echo "# the search alone in slices of 64 states on core $core (no replays)"
taskset -c "$core" "$slices" "$src/campaign"
