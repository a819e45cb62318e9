#!/usr/bin/env bash
# The .deb as a user gets it: built by cpack from this build folder (BUILD_DIR, the first
# argument), unpacked into a scratch root, and the programs run from there in a folder
# without any campaign: the built-in campaign up to its first stage, the stage checker on an
# installed stage, and the manual pages rendered without a warning. As root with CI=true, the
# package is also installed with dpkg, run from /usr/games, and removed, leaving no file.
# Exits 77 (skipped) only when a tool that making or checking the package needs is missing.
set -uo pipefail
build=${1:?usage: deb_test.sh BUILD_DIR}

need() { # tool, the Debian package that has it
    command -v "$1" >/dev/null || {
        echo "SKIP: $1 is not installed (Debian package $2)"
        exit 77
    }
}
need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file
need man man-db
need desktop-file-validate desktop-file-utils

tmp=$(mktemp -d)
installed=0
cleanup() {
    [ "$installed" = 1 ] && dpkg -r quimbaro >/dev/null 2>&1
    rm -rf "$tmp"
}
trap cleanup EXIT
status=0
ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*"
    status=1
}

# Into a scratch folder, so that the build folder gains nothing but cpack's install manifest.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    fail "cpack -G DEB failed"
    exit 1
fi
debs=("$tmp"/out/quimbaro_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || {
    fail "cpack made no single quimbaro_*.deb: $(ls "$tmp/out")"
    exit 1
}
deb=${debs[0]}
version=$("$QUIMBARO_BIN" --version | head -1)
version=${version#quimbaro }
ok "built ${deb##*/}"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quimbaro ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), --version says $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for d in console-data libc6 libncursesw6 libpng16-16; do
    [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"
[ $status = 0 ] && ok "control: quimbaro $version, section games, depends on $depends"

root=$tmp/root
dpkg-deb -x "$deb" "$root" || {
    fail "dpkg-deb -x"
    exit 1
}
games=$root/usr/games
data=$root/usr/share/games/quimbaro
for f in "$games/quimbaro" "$games/brevanto"; do
    [ -x "$f" ] || fail "no program $f"
done
for f in etapas.dat etapa1.dat etapa1.pas etapa14.pas; do
    [ -f "$data/$f" ] || fail "no stage file $data/$f"
done
for f in manual.md headless.md; do
    [ -f "$root/usr/share/doc/quimbaro/$f" ] || fail "no $f in /usr/share/doc/quimbaro"
done
# Each desktop entry starts a program of the package, which opens its own window (no
# terminal), with an icon of its own.
for p in quimbaro brevanto; do
    entry=$root/usr/share/applications/$p.desktop
    exec_=$(sed -n 's/^Exec=//p' "$entry" 2>/dev/null)
    icon=$(sed -n 's/^Icon=//p' "$entry" 2>/dev/null)
    [ -x "$games/${exec_%% *}" ] || fail "$p.desktop: Exec=$exec_ is no program in /usr/games"
    grep -qx 'Terminal=false' "$entry" || fail "$p.desktop: asks for a terminal"
    [ -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$p.desktop: no icon '$icon'"
    out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "$p.desktop: $out"
done
[ $status = 0 ] && ok "unpacked: programs, stage files, manual, desktop entries and icons"

# Stage 1 of the game, in a folder with no campaign: colours black, white, light grey, blue;
# no instructions. Every cell of the snapshot must be that of the installed etapa1.pas (walls
# in light grey, empty cells in black, the figure at the start).
stage_one='wait:100 Space wait:100 n b p a n N wait:500 snap Esc'
# run_stage_one PROGRAM: prints "ok" or what differs.
run_stage_one() {
    mkdir -p "$tmp/empty" && cd "$tmp/empty" || return
    "$1" --headless --keys - --attrs <<<"$stage_one" >"$tmp/snap.txt" 2>&1
    local rc=$?
    cd "$tmp" || return
    [ $rc = 0 ] || {
        echo "exit code $rc: $(head -3 "$tmp/snap.txt")"
        return
    }
    # Stage rows are snapshot rows 1 to 23: text on the even lines, attributes on the odd.
    tr -d '\r' <"$data/etapa1.pas" | awk -v snap="$tmp/snap.txt" '
        BEGIN {
            while ((getline line < snap) > 0 && !(n > 0 && line ~ /^--- snap/))
                if (n++ > 0) s[n - 1] = line
        }
        NR <= 23 {
            text = s[2 * NR - 1]; attrs = s[2 * NR]
            if ($0 == "0") $0 = sprintf("%80s", "")
            for (x = 1; x <= 80; x++) {
                c = substr($0, x, 1); a = substr(attrs, 2 * x - 1, 2)
                want = (c == "2" || c == "5") ? "07" : (c == "3") ? "0f" : (c == "1" || c == "4") ? "00" : "no cell"
                if (a != want) { printf "row %d column %d: attribute %s, stage digit %s\n", NR, x, a, c; bad = 1; exit }
            }
        }
        END { if (!bad && NR >= 23) print "ok"; else if (!bad) print "stage file has " NR " lines" }'
}
result=$(run_stage_one "$games/quimbaro")
[ "$result" = ok ] && ok "installed quimbaro plays the built-in stage 1 from an empty folder" ||
    fail "stage 1 from the unpacked quimbaro: $result"

if out=$("$games/quimbaro" --check "$data/etapa3.pas" 2>&1) && [[ $out == *": passed in "* ]]; then
    ok "quimbaro --check on the installed etapa3.pas"
else
    fail "quimbaro --check $data/etapa3.pas: $out"
fi

# The manual pages, in a plain and in a UTF-8 locale, with no pager and no warning.
for p in quimbaro brevanto; do
    page=$root/usr/share/man/man6/$p.6.gz
    for loc in C C.UTF-8; do
        LC_ALL=$loc MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$page" \
            >"$tmp/man.txt" 2>"$tmp/man.err"
        rc=$?
        if [ $rc != 0 ] || [ -s "$tmp/man.err" ]; then
            fail "man $p ($loc): exit code $rc: $(head -5 "$tmp/man.err")"
            continue
        fi
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES; do
            grep -q "^$section\$" "$tmp/man.txt" || fail "man $p ($loc): no section $section"
        done
        grep -q "quimbaro $version" "$tmp/man.txt" || fail "man $p ($loc): not version $version"
    done
done
[ $status = 0 ] && ok "man pages render without warnings"

# Installed for real, only where the machine is there to be changed.
if [ "$(id -u)" != 0 ] || [ "${CI:-}" != true ]; then
    echo "skipped: dpkg -i and dpkg -r (only as root with CI=true)"
    exit $status
fi
if dpkg-query -W -f='${db:Status-Status}' quimbaro 2>/dev/null | grep -qx installed; then
    echo "skipped: dpkg -i and dpkg -r (a quimbaro package is installed already)"
    exit $status
fi
paths=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
existed=()
for p in $paths; do
    [ -e "$p" ] && existed+=("$p")
done
installed=1
if ! dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1; then
    fail "dpkg -i: $(tail -5 "$tmp/dpkg.log")"
    exit 1
fi
[ "$(dpkg-query -W -f='${Version}' quimbaro)" = "$version" ] || fail "dpkg does not list quimbaro $version"
result=$(run_stage_one /usr/games/quimbaro)
[ "$result" = ok ] && ok "dpkg -i: /usr/games/quimbaro plays stage 1" || fail "installed stage 1: $result"
if out=$(/usr/games/quimbaro --check /usr/share/games/quimbaro/etapa3.pas 2>&1); then
    ok "dpkg -i: quimbaro --check /usr/share/games/quimbaro/etapa3.pas"
else
    fail "installed --check: $out"
fi
# Slim images tell dpkg to leave manual pages out; there man cannot find the page.
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/*; then
    echo "skipped: man quimbaro (dpkg here leaves manual pages out)"
elif [ "$(man -w quimbaro 2>/dev/null)" = /usr/share/man/man6/quimbaro.6.gz ]; then
    ok "dpkg -i: man quimbaro finds the page"
else
    fail "man -w quimbaro: $(man -w quimbaro 2>&1)"
fi
if ! dpkg -r quimbaro >"$tmp/dpkg.log" 2>&1; then
    fail "dpkg -r: $(tail -5 "$tmp/dpkg.log")"
    exit 1
fi
installed=0
left=()
for p in $paths; do
    [ -e "$p" ] || continue
    was=0
    for e in "${existed[@]}"; do [ "$e" = "$p" ] && was=1; done
    [ $was = 1 ] || left+=("$p")
done
[ ${#left[@]} = 0 ] && ok "dpkg -r left none of the $(wc -w <<<"$paths") paths it brought but the folders there before" ||
    fail "left after dpkg -r: ${left[*]}"
exit $status
