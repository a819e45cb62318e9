#!/usr/bin/env bash
# The manual pages and --help name the same options: every option that a program's --help
# mentions has an entry under OPTIONS in its page, every entry there is an option of --help,
# and the page mentions no option that --help does not know (outside its EXAMPLES, which run
# other commands too).
set -uo pipefail
status=0

# Options in roff source, "\-\-name" and "\-x", as plain text.
roff_options() { grep -oE '\\-\\-[a-z][a-z-]*|\\-[A-Za-z]\b' | sed 's/\\//g' | sort -u; }

for bin in "$QUIMBARO_BIN" "$BREVANTO_BIN"; do
    name=${bin##*/}
    page=$MAN_DIR/$name.6
    help=$("$bin" --help) || { echo "FAIL: $name --help failed"; status=1; continue; }
    in_help=$(grep -oE '(^|[][ |])(-[A-Za-z]|--[a-z][a-z-]*)' <<<"$help" | sed 's/^[][ |]//' |
        sort -u)
    # The tag lines of the OPTIONS section: the line after each .TP.
    in_options=$(awk '/^\.SH /{on = $2 == "OPTIONS"} on && tag {print} {tag = on && /^\.TP/}' \
        "$page" | roff_options)
    in_page=$(awk '/^\.SH /{on = $2 != "EXAMPLES"} on' "$page" | roff_options)
    [ -n "$in_help" ] && [ -n "$in_options" ] || {
        echo "FAIL: $name: no options found (help: '$in_help', page: '$in_options')"
        status=1
        continue
    }
    bad=0
    missing=$(comm -23 <(echo "$in_help") <(echo "$in_options"))
    extra=$(comm -13 <(echo "$in_help") <(echo "$in_options"))
    unknown=$(comm -13 <(echo "$in_help") <(echo "$in_page"))
    [ -z "$missing" ] || { echo "FAIL: $name: --help lists, OPTIONS of $page lacks:" $missing; bad=1; }
    [ -z "$extra" ] || { echo "FAIL: $name: OPTIONS of $page lists, --help lacks:" $extra; bad=1; }
    [ -z "$unknown" ] || { echo "FAIL: $name: $page names options --help lacks:" $unknown; bad=1; }
    if [ $bad = 0 ]; then
        echo "ok: $name: --help and $name.6 agree on" $in_help
    else
        status=1
    fi
done
exit $status
