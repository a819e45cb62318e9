#!/usr/bin/env bash
# tools/setup with stand-ins for dpkg-query, apt-get, sudo and id on a PATH of their own, so
# nothing is installed: what it asks apt-get for, in which order, and what it tells the user.
#   setup_test.sh PATH/TO/tools/setup
set -u
setup=$1
bash=$(command -v bash)
work=$(mktemp -d "${TMPDIR:-/tmp}/quimbaro-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT
fails=0

# The stand-ins keep their state in $STATE: "status" (package and dpkg status, a line each),
# "log" (every call). They use builtins only, since the PATH holds nothing else.
make_fakes() {
    local bin=$1
    mkdir -p "$bin"
    cat >"$bin/dpkg-query" <<FAKE
#!$bash
declare -A st=()
while read -r p s; do st[\$p]=\$s; done <"\$STATE/status"
rc=0
for p in "\$@"; do
    case \$p in -*) continue ;; esac
    if [ -n "\${st[\$p]:-}" ]; then printf '%s\t%s\n' "\$p" "\${st[\$p]}"
    else echo "dpkg-query: no packages found matching \$p" >&2; rc=1; fi
done
exit \$rc
FAKE
    cat >"$bin/apt-get" <<FAKE
#!$bash
echo "apt-get[\${DEBIAN_FRONTEND:-}] \$*" >>"\$STATE/log"
if [ "\$1" = install ]; then
    if [ -e "\$STATE/fail-once" ] && [ "\$(<"\$STATE/fail-once")" = 1 ]; then
        echo 0 >"\$STATE/fail-once"
        echo "E: Failed to fetch" >&2
        exit 100
    fi
    [ -e "\$STATE/no-effect" ] && exit 0
    for p in "\$@"; do case \$p in install | -*) ;; *) echo "\$p installed" >>"\$STATE/status" ;; esac; done
fi
exit 0
FAKE
    cat >"$bin/sudo" <<FAKE
#!$bash
echo "sudo \$*" >>"\$STATE/log"
if [ "\$1" = -n ]; then
    shift
    if [ -e "\$STATE/password" ]; then echo "sudo: a password is required" >&2; exit 1; fi
fi
while [[ \$1 == *=* ]]; do export "\$1"; shift; done
"\$@"
FAKE
    cat >"$bin/id" <<FAKE
#!$bash
[ "\$1" = -u ] && echo "\$FAKE_UID"
FAKE
    chmod +x "$bin"/*
}

# A repository of its own: the script under test beside package lists with comments, blank
# lines and a package named twice.
repo=$work/repo
mkdir -p "$repo/tools" "$repo/deps"
cp "$setup" "$repo/tools/setup"
printf 'a\nb    # needed for x\n\n# a whole comment line\n' >"$repo/deps/play"
printf 'c\nb\n  d\n' >"$repo/deps/test"
printf 'e' >"$repo/deps/web" # no newline at the end

# run NAME UID SUDO FLAGS STATUS ARGS: FLAGS among nolists (apt has no lists yet), password
# (sudo wants one), failonce (the first install fails), noeffect (apt installs nothing),
# nodpkg (no dpkg-query at all), tty (run on a terminal of its own, outside CI unless "ci"
# too). STATUS:
# "pkg:status ...".
run() {
    local name=$1 uid=$2 sudo=$3 flags=$4 status=$5
    shift 5
    case_dir=$work/$name
    mkdir -p "$case_dir/state" "$case_dir/lists"
    make_fakes "$case_dir/bin"
    [ "$sudo" = yes ] || rm "$case_dir/bin/sudo"
    [[ $flags == *nodpkg* ]] && rm "$case_dir/bin/dpkg-query"
    [[ $flags == *nolists* ]] || : >"$case_dir/lists/deb.example_dists_bookworm_main_binary-amd64_Packages"
    [[ $flags == *password* ]] && : >"$case_dir/state/password"
    [[ $flags == *failonce* ]] && echo 1 >"$case_dir/state/fail-once"
    [[ $flags == *noeffect* ]] && : >"$case_dir/state/no-effect"
    : >"$case_dir/state/log"
    : >"$case_dir/state/status"
    local kv
    for kv in $status; do echo "${kv%%:*} ${kv#*:}" >>"$case_dir/state/status"; done
    local ci=CI=true
    [[ $flags == *tty* && $flags != *ci* ]] && ci=CI=
    local cmd=(env -i PATH="$case_dir/bin" STATE="$case_dir/state" FAKE_UID="$uid" "$ci"
        QUIMBARO_APT_LISTS="$case_dir/lists" "$bash" "$repo/tools/setup" "$@")
    if [[ $flags == *tty* ]]; then
        # script(1) gives it a terminal; its own status is the command's.
        script -qec "$(printf '%q ' "${cmd[@]}")" /dev/null </dev/null >"$case_dir/out" 2>&1
    else
        "${cmd[@]}" </dev/null >"$case_dir/out" 2>&1
    fi
    rc=$?
    log=$(<"$case_dir/state/log")
    out=$(<"$case_dir/out")
}

check() { # check NAME CONDITION-TEXT RESULT
    if [ "$3" = 0 ]; then echo "ok: $1: $2"; else
        echo "FAIL: $1: $2"
        echo "  exit status $rc; calls:"; sed 's/^/    /' <<<"$log"
        echo "  printed:"; sed 's/^/    /' <<<"$out"
        fails=$((fails + 1))
    fi
}
expect() { # expect NAME WANT-RC WANT-LOG [TEXT-IN-OUTPUT...]
    local name=$1 want_rc=$2 want_log=$3 t
    shift 3
    [ "$rc" = "$want_rc" ] && [ "$log" = "$want_log" ]
    check "$name" "exit $want_rc, calls as expected" $?
    for t in "$@"; do
        [[ $out == *"$t"* ]]
        check "$name" "says \"$t\"" $?
    done
}

have="a:installed b:installed c:installed d:installed e:installed"
# b unknown to dpkg, d removed with its configuration kept: both missing.
lack="a:installed c:installed d:config-files e:installed"
inst="install -y --no-install-recommends b d"

run present 0 yes "" "$have" play test
expect present 0 ""
[ -z "$out" ]
check present "prints nothing" $?

run all-lists 0 yes "" "a:installed b:installed c:installed d:installed" --all
expect all-lists 0 "apt-get[noninteractive] install -y --no-install-recommends e"

run play-only 0 yes "" "a:installed b:installed" play
expect play-only 0 ""

run root 0 yes "" "$lack" play test
expect root 0 "apt-get[noninteractive] $inst"

run root-no-lists 0 no nolists "$lack" play test
expect root-no-lists 0 "apt-get[noninteractive] update
apt-get[noninteractive] $inst"

run root-stale-lists 0 no failonce "$lack" play test
expect root-stale-lists 0 "apt-get[noninteractive] $inst
apt-get[noninteractive] update
apt-get[noninteractive] $inst"

run sudo 1000 yes "" "$lack" play test
expect sudo 0 "sudo -n true
sudo -n DEBIAN_FRONTEND=noninteractive apt-get $inst
apt-get[noninteractive] $inst" "with sudo: b d"

# On a terminal sudo may ask for the password, once it has said what it installs.
if command -v script >/dev/null; then
    run sudo-terminal 1000 yes tty "$lack" play test
    expect sudo-terminal 0 "sudo DEBIAN_FRONTEND=noninteractive apt-get $inst
apt-get[noninteractive] $inst" "(it may ask for your password): b d"
    # In CI nobody is there to type one, terminal or not.
    run sudo-terminal-ci 1000 yes "tty ci password" "$lack" play test
    expect sudo-terminal-ci 1 "sudo -n true" "sudo apt-get update && sudo apt-get $inst"
fi

run sudo-password 1000 yes password "$lack" play test
expect sudo-password 1 "sudo -n true" "lacks: b d" \
    "sudo apt-get update && sudo apt-get $inst"

run no-sudo 1000 no "" "$lack" play test
expect no-sudo 1 "" "lacks: b d" "apt-get update && apt-get $inst"

run install-without-effect 0 no noeffect "$lack" play test
expect install-without-effect 1 "apt-get[noninteractive] $inst" "still missing after installing: b d"

run no-dpkg 0 yes nodpkg "" play
expect no-dpkg 0 "" "needed: a b"

run unknown-list 0 yes "" "$have" play nonesuch
expect unknown-list 2 "" "no package list deps/nonesuch"

printf 'a\n-o Debug::pkgProblemResolver=1\n' >"$repo/deps/bad"
run bad-name 0 yes "" "$have" play bad
expect bad-name 2 "" "\"-o\" is not a package name"

if [ "$fails" = 0 ]; then echo "all checks passed"; else echo "$fails check(s) failed"; exit 1; fi
