#!/usr/bin/env bash
# The emulated PC's own cost at native speed, per emulated second, in each state where the
# programs poll the keyboard: standing still on a stage (with and without a cannon), paused
# before the screensaver, at the title, and in the editor. A real-time front-end sleeps in
# these states and then lets the program catch up at native speed, so these figures are the
# floor of its CPU. Each is measured for this build beside the build of commit ANCHOR, made
# from this repository's history in the same run, interleaved, so that both see the same load.
# Usage: bench/native/run.sh [BUILD_DIR] [ANCHOR] [ROUNDS]   (default: build, 0c5f126, 5;
#   ROUNDS 0: instructions only)
# With valgrind installed it also prints the instructions per emulated second of both (no
# noise, but slow: QUIMBARO_NATIVE_INSTRUCTIONS=0 leaves them out).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
anchor=${2:-0c5f126}
rounds=${3:-5}
for f in "$build/game/shell/quimbaro" "$build/editor/brevanto"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 2; }
done
old_dir="$build/bench-native-anchor-$anchor"
. "$here/../anchor.sh"
[ -x "$old_dir/build/editor/brevanto" ] || build_anchor "$src" "$anchor" "$old_dir" quimbaro brevanto
. "$src/tests/support/campaign.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quimbaro-native.XXXXXX")
trap 'rm -rf "$work"' EXIT
make_campaign "$work/still"
make_campaign "$work/cannon" cannon
instructions=${QUIMBARO_NATIVE_INSTRUCTIONS:-1}
command -v valgrind >/dev/null 2>&1 || instructions=0

/usr/bin/python3 - "$old_dir/build" "$build" "$work" "$rounds" "$anchor" "$instructions" <<'PY'
import os, re, resource, statistics, subprocess, sys
old, new, work, rounds, anchor, instructions = sys.argv[1:7]
rounds = int(rounds)
stage = "wait:1500 Space wait:1000 x wait:1000 n l p a n wait:500 n "

# Each state: the program, the folder, and the key script holding about `seconds` of it.
def still(s): return stage + "wait:%d\n" % (s * 1000)
def paused(s):
    # Each p ends the pause and is the next tick's key, which pauses again: 9 s pauses, a
    # tick between them, never the screensaver.
    return stage + "p " + "wait:9000 p " * (s // 9) + "wait:500\n"
def title(s): return "wait:1500 Space wait:%d\n" % (s * 1000)
def editor(s): return "wait:%d\n" % (s * 1000)
states = [("still", "quimbaro", "still", still), ("cannon_stage", "quimbaro", "cannon", still),
          ("paused", "quimbaro", "still", paused), ("title", "quimbaro", "still", title),
          ("editor", "brevanto", "still", editor)]
short, long_ = 18, 306

def keys(name, fn, s):
    path = os.path.join(work, "%s-%d.keys" % (name, s))
    with open(path, "w") as f:
        f.write(fn(s))
    return path

def prog(build, p):
    return os.path.join(build, "game/shell/quimbaro" if p == "quimbaro" else "editor/brevanto")

def run(cmd, folder):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

# The editor checks the stage live between keys, as it does outside the headless front-end.
def args(build, p, k):
    return ([prog(build, p), "--headless"] + (["--check-live"] if p == "brevanto" else []) +
            ["--keys", k, "--out", os.devnull, "--idle", "0"])

def cpu(build, p, folder, k):
    return run(args(build, p, k), os.path.join(work, folder))

if rounds > 0:
    print("# CPU of one core per emulated second at native speed (%% ; median of %d rounds, "
          "each the difference of a %d s and an %d s run)" % (rounds, long_, short))
    print("%-13s %9s %9s %7s" % ("state", anchor, "this", "ratio"))
for name, p, folder, fn in states if rounds > 0 else []:
    ks, kl = keys(name, fn, short), keys(name, fn, long_)
    got = {old: [], new: []}
    for _ in range(rounds):
        for b in (old, new):
            got[b].append((cpu(b, p, folder, kl) - cpu(b, p, folder, ks)) / (long_ - short))
    o, n = statistics.median(got[old]), statistics.median(got[new])
    print("%-13s %8.4f%% %8.4f%% %6.2fx" % (name, 100 * o, 100 * n, o / n if n > 0 else 0))
sys.stdout.flush()

if instructions == "1":
    # Instructions counted by valgrind: the same figure on a busy machine as on an idle one.
    s1, s2 = 6, 36
    def ir(build, p, folder, k):
        out = os.path.join(work, "cg.out")
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] +
                           args(build, p, k), cwd=os.path.join(work, folder),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        m = re.search(r"Collected : (\d+)", r.stderr)
        return int(m.group(1)) if m else 0
    print("# instructions per emulated second (valgrind; the difference of a %d s and a %d s run)"
          % (s2, s1))
    print("%-13s %11s %11s %7s" % ("state", anchor, "this", "ratio"))
    for name, p, folder, fn in states:
        ks, kl = keys(name, fn, s1), keys(name, fn, s2)
        o = (ir(old, p, folder, kl) - ir(old, p, folder, ks)) / (s2 - s1)
        n = (ir(new, p, folder, kl) - ir(new, p, folder, ks)) / (s2 - s1)
        print("%-13s %11.0f %11.0f %6.2fx" % (name, o, n, o / n if n > 0 else 0))
PY
