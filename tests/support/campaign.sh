# Stage folders made on the fly for the checks that drive a program as a player would.
# Sourced by the terminal and window checks' libraries.

# rep CHAR N: CHAR N times.
rep() { head -c "$2" /dev/zero | tr '\0' "$1"; }

# make_campaign DIR [cannon] [START]: a stage folder with the stage list, the count and one
# stage of 80 x 23 cells: a floor of walls on row 23, the start at column START (default 5) of
# row 22, and with "cannon" a cannon at column 79 of row 10.
make_campaign() {
    local dir=$1 cannon=${2:-} start=${3:-5}
    mkdir -p "$dir"
    printf 'etapa1.pas\r\n' >"$dir/etapas.dat"
    printf '1\r\n' >"$dir/etapa1.dat"
    : >"$dir/etapa1.pas"
    local r before after
    before=$(rep 1 $((start - 1)))
    after=$(rep 1 $((79 - start)))
    for r in $(seq 1 23); do
        if [ "$r" = 23 ]; then
            printf '%s5\r\n' "$(rep 2 79)" >>"$dir/etapa1.pas"
        elif [ "$r" = 22 ]; then
            printf '%s3%s4\r\n' "$before" "$after" >>"$dir/etapa1.pas"
        elif [ "$r" = 10 ] && [ "$cannon" = cannon ]; then
            printf '%s74\r\n' "$(rep 1 78)" >>"$dir/etapa1.pas"
        else
            printf '0\r\n' >>"$dir/etapa1.pas"
        fi
    done
}
