#!/usr/bin/env bash
# The Debian package as a packager and a user get it: built from this source tree by
# dpkg-buildpackage (tools/build-deb, without the unit tests: the suite runs those), checked
# by lintian (any error or warning fails), hardening-check and appstreamcli where they are
# installed, unpacked into a scratch folder and run from there in a folder without any
# campaign: the built-in campaign up to its first stage, the stage checker on an installed
# stage, the manual pages rendered without a warning and their NAME lines as whatis reads
# them. As root with CI=true, the package is also installed with apt-get into a fresh minimal
# Debian root (debootstrap, kept as a tarball in QUIMBARO_ROOT_CACHE for the next run) on a
# terminal where nobody answers, so that any question stops it, played there, and purged,
# leaving no file.
# Exits 77 (skipped) only when a tool that making or checking the package needs is missing.
#   deb_test.sh SOURCE_DIR        (QUIMBARO_BIN: a build of the same source, for its version)
set -uo pipefail
src=${1:?usage: deb_test.sh SOURCE_DIR}

need() { # tool, the Debian package that has it
    command -v "$1" >/dev/null || {
        echo "SKIP: $1 is not installed (Debian package $2)"
        exit 77
    }
}
need dpkg-buildpackage dpkg-dev
need dh debhelper
need man man-db
need lexgrog man-db
need desktop-file-validate desktop-file-utils

tmp=$(mktemp -d)
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null
    done
    grep -qF " $tmp/" /proc/mounts || rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
status=0
ok() { echo "ok: $*"; }
fail() {
    echo "FAIL: $*"
    status=1
}

jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
if ! deb=$(QUIMBARO_SETUP=skip DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
    "$src/tools/build-deb" "$tmp/out" 2>"$tmp/build.err"); then
    tail -20 "$tmp/build.err"
    fail "tools/build-deb failed"
    exit 1
fi
version=$("$QUIMBARO_BIN" --version | head -1)
version=${version#quimbaro }
ok "dpkg-buildpackage built ${deb##*/}"
# nocheck: neither built nor run.
if grep -qE 'ctest -L unit|_tests\.dir/' "$tmp/out/build.log"; then
    fail "DEB_BUILD_OPTIONS=nocheck: the unit tests were built or run"
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quimbaro ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), --version says $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for d in libc6 libncursesw6 libpng16-16 libsdl2-2.0-0; do
    [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
# console-data asks a question when it is installed; its fonts are built in.
[[ ", $depends," != *", console-data"[\ ,]* ]] || fail "Depends on console-data: $depends"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: $description"
grep -q Spanish <<<"$description" || fail "the description does not say the texts are Spanish"
[ $status = 0 ] && ok "control: quimbaro $version, section games, depends on $depends"

# lintian as a distribution runs it, with the informational and pedantic tags shown.
if command -v lintian >/dev/null; then
    lintian -E -I --pedantic "$tmp"/out/quimbaro_"${version}"_*.changes >"$tmp/lintian.txt" 2>&1
    sed 's/^/    lintian: /' "$tmp/lintian.txt"
    if grep -qE '^[EW]: ' "$tmp/lintian.txt"; then
        fail "lintian reports errors or warnings"
    else
        ok "lintian: no error, no warning ($(grep -c '^[IP]: ' "$tmp/lintian.txt") info or pedantic tags)"
    fi
else
    echo "skipped: lintian is not installed"
fi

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
if command -v hardening-check >/dev/null; then
    for f in "$games/quimbaro" "$games/brevanto"; do
        report=$(hardening-check "$f" 2>&1)
        for line in "Position Independent Executable: yes" "Stack protected: yes" \
            "Fortify Source functions: yes" "Read-only relocations: yes" "Immediate binding: yes"; do
            grep -qF "$line" <<<"$report" || fail "hardening-check ${f##*/}: no '$line': $report"
        done
    done
    [ $status = 0 ] && ok "hardening-check: PIE, stack protector, fortify, relro, bindnow"
else
    echo "skipped: hardening-check is not installed (devscripts)"
fi
for f in etapas.dat etapa1.dat etapa1.pas etapa14.pas; do
    [ -f "$data/$f" ] || fail "no stage file $data/$f"
done
for f in manual.md.gz headless.md.gz copyright; do
    [ -f "$root/usr/share/doc/quimbaro/$f" ] || fail "no $f in /usr/share/doc/quimbaro"
done
copyright=$root/usr/share/doc/quimbaro/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
    grep -q '^License: Expat$' "$copyright" && grep -q '^License: GPL-2$' "$copyright" ||
    fail "copyright is not machine-readable with the Expat and the fonts' GPL-2 licences"
# PNG width and height: big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" 2>/dev/null | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
# Each desktop entry starts a program of the package, which opens its own window (no
# terminal), with an icon of its own in every size.
for p in quimbaro brevanto; do
    entry=$root/usr/share/applications/$p.desktop
    exec_=$(sed -n 's/^Exec=//p' "$entry" 2>/dev/null)
    icon=$(sed -n 's/^Icon=//p' "$entry" 2>/dev/null)
    [ -x "$games/${exec_%% *}" ] || fail "$p.desktop: Exec=$exec_ is no program in /usr/games"
    grep -qx 'Terminal=false' "$entry" || fail "$p.desktop: asks for a terminal"
    [ -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$p.desktop: no icon '$icon'"
    for size in 48 64 128 256; do
        png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
        [ "$(png_size "$png")" = "${size}x$size" ] || fail "$p: icon $png is '$(png_size "$png")'"
    done
    out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "$p.desktop: $out"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ -z "$metainfo" ]; then
    fail "no AppStream metainfo in /usr/share/metainfo"
elif command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
        fail "appstreamcli validate ${metainfo##*/}: $out"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "${metainfo##*/}: no release $version"
fi
[ $status = 0 ] && ok "unpacked: programs, stage files, docs, menu entries, icons, metadata"

# Stage 1 of the game, in a folder with no campaign: colours black, white, light grey, blue;
# no instructions. Every cell of the snapshot must be that of the installed etapa1.pas (walls
# in light grey, empty cells in black, the figure at the start).
stage_one='wait:100 Space wait:100 n b p a n N wait:500 snap Esc'
# compare_stage_one SNAPSHOT: prints "ok" or what differs from the unpacked etapa1.pas.
compare_stage_one() {
    # Stage rows are snapshot rows 1 to 23: text on the even lines, attributes on the odd.
    tr -d '\r' <"$data/etapa1.pas" | awk -v snap="$1" '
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
mkdir -p "$tmp/empty"
if (cd "$tmp/empty" && "$games/quimbaro" --headless --keys - --attrs <<<"$stage_one" >"$tmp/snap.txt" 2>&1); then
    result=$(compare_stage_one "$tmp/snap.txt")
else
    result="exit code $?: $(head -3 "$tmp/snap.txt")"
fi
[ "$result" = ok ] && ok "unpacked quimbaro plays the built-in stage 1 from an empty folder" ||
    fail "stage 1 from the unpacked quimbaro: $result"

if out=$("$games/quimbaro" --check "$data/etapa3.pas" 2>&1) && [[ $out == *": passed in "* ]]; then
    ok "quimbaro --check on the unpacked etapa3.pas"
else
    fail "quimbaro --check $data/etapa3.pas: $out"
fi

# The manual pages, in a plain and in a UTF-8 locale, with no pager and no warning; their
# NAME lines as whatis and apropos index them.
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
    # The NAME line as man-db's indexer reads it, against the page's own rendering of it.
    whatis_line=$(lexgrog "$page" 2>&1 | sed -n 's/^[^:]*: "\(.*\)"$/\1/p')
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 MANPAGER=cat man -l "$page" 2>/dev/null |
        sed -n '/^NAME$/{n;s/^ *//;s/ \{2,\}/ /g;p;q}')
    [ -n "$whatis_line" ] && [ "$whatis_line" = "$shown" ] ||
        fail "whatis $p: \"$whatis_line\", the page says \"$shown\""
done
[ $status = 0 ] && ok "man pages render without warnings, whatis has their NAME lines whole"

# Installed for real, only where the machine is there to be changed.
if [ "$(id -u)" != 0 ] || [ "${CI:-}" != true ]; then
    echo "skipped: apt-get install in a fresh Debian root (only as root with CI=true)"
    exit $status
fi
need debootstrap debootstrap
need script bsdutils
cache=${QUIMBARO_ROOT_CACHE:-/var/cache/quimbaro-test}
base=$cache/bookworm-minbase.tar
chroot_root=$tmp/chroot
mkdir -p "$chroot_root"
if [ ! -s "$base" ]; then
    mirror=$("$src/tools/debian-mirror") || exit 1
    echo "making a minimal Debian root with debootstrap (kept in $base)"
    if ! debootstrap --variant=minbase bookworm "$chroot_root" "$mirror" >"$tmp/debootstrap.log" 2>&1; then
        tail -5 "$tmp/debootstrap.log"
        fail "debootstrap"
        exit 1
    fi
    mkdir -p "$cache"
    tar -C "$chroot_root" -cf "$base.new" . && mv "$base.new" "$base"
else
    tar -C "$chroot_root" -xf "$base" || {
        fail "unpacking $base"
        exit 1
    }
fi
cp /etc/resolv.conf "$chroot_root/etc/resolv.conf" 2>/dev/null
for m in /proc /dev /dev/pts; do
    mkdir -p "$chroot_root$m"
    if [ $m = /proc ]; then mount -t proc proc "$chroot_root$m"; else mount --bind $m "$chroot_root$m"; fi &&
        mounted+=("$chroot_root$m")
done
in_root() { chroot "$chroot_root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=xterm LANG=C.UTF-8 "$@"; }
in_root apt-get update >"$tmp/update.log" 2>&1 || {
    tail -5 "$tmp/update.log"
    fail "apt-get update in the fresh root"
    exit 1
}
count_before=$(in_root dpkg-query -W | wc -l)
# Without the mounted /proc and /dev (-x) and apt's downloads.
root_size() { du -skx --exclude="$chroot_root/var/cache/apt" "$chroot_root" | cut -f1; }
size_before=$(root_size)
cp "$deb" "$chroot_root/tmp/"
paths=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
existed=()
for p in $paths; do
    [ -e "$chroot_root$p" ] && existed+=("$p")
done
# On a terminal (script gives one) whose keyboard never types: a question would wait there
# until the deadline. No DEBIAN_FRONTEND is set.
exec 3< <(sleep 400)
keyboard=$!
timeout 300 script -qefc "chroot $chroot_root /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=xterm LANG=C.UTF-8 apt-get install -y /tmp/${deb##*/}" \
    "$tmp/install.log" <&3 >/dev/null 2>&1
rc=$?
kill "$keyboard" 2>/dev/null
exec 3<&-
if [ "$rc" != 0 ]; then
    fail "apt-get install -y ./${deb##*/} in a fresh root: exit code $rc (124: it waited for an answer): $(tail -c 600 "$tmp/install.log")"
    exit 1
fi
count_after=$(in_root dpkg-query -W | wc -l)
size_after=$(root_size)
ok "apt-get install -y asked nothing: $((count_after - count_before)) packages, $(((size_after - size_before) / 1024)) MiB on a minimal root"
[ "$(in_root dpkg-query -W -f='${Version}' quimbaro)" = "$version" ] || fail "dpkg does not list quimbaro $version"
if in_root sh -c "mkdir -p /tmp/empty && cd /tmp/empty && /usr/games/quimbaro --headless --keys - --attrs" \
    <<<"$stage_one" >"$tmp/snap.txt" 2>&1; then
    result=$(compare_stage_one "$tmp/snap.txt")
else
    result="exit code $?: $(head -3 "$tmp/snap.txt")"
fi
[ "$result" = ok ] && ok "installed: /usr/games/quimbaro plays stage 1 from an empty folder" ||
    fail "installed stage 1: $result"
if out=$(in_root /usr/games/quimbaro --check /usr/share/games/quimbaro/etapa3.pas 2>&1) &&
    [[ $out == *": passed in "* ]]; then
    ok "installed: quimbaro --check /usr/share/games/quimbaro/etapa3.pas"
else
    fail "installed --check: $out"
fi
if ! in_root apt-get purge -y quimbaro >"$tmp/purge.log" 2>&1; then
    fail "apt-get purge: $(tail -5 "$tmp/purge.log")"
    exit 1
fi
left=()
for p in $paths; do
    [ -e "$chroot_root$p" ] || continue
    was=0
    for e in "${existed[@]}"; do [ "$e" = "$p" ] && was=1; done
    [ $was = 1 ] || left+=("$p")
done
[ ${#left[@]} = 0 ] && ok "apt-get purge left none of the $(wc -w <<<"$paths") paths it brought but the folders there before" ||
    fail "left after apt-get purge: ${left[*]}"
exit $status
