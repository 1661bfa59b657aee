# Helpers for the Wine test scripts (sourced). BIN is the win64 bin folder.
# A failure shows the end of what the programs wrote, so that a CI log says why.
fail() {
    echo "FAIL: $*"
    for f in logs/* emu.out; do
        [ -f "$f" ] || continue
        echo "--- last lines of $f"
        tail -n 40 "$f" | tr -d '\r'
    done
    exit 1
}
pass() { echo "ok: $*"; }

# Scratch installation folder, removed on exit.
scratch() {
    SCRATCH=$(mktemp -d /tmp/kr-wine-XXXXXX)
    trap 'rm -rf "$SCRATCH"' EXIT
    cd "$SCRATCH" || exit 1
}

krmsg() { "$WINE" "$BIN/krmsg.exe" "$@" 2>/dev/null | tr -d '\r'; }

# Waits up to $2 seconds (default 90) for a window of class $1.
wait_window() {
    n=0
    while [ $n -lt $(( ${2:-90} * 2 )) ]; do
        "$WINE" "$BIN/krmsg.exe" "$1" - 0 >/dev/null 2>&1 && return 0
        sleep 0.5; n=$((n + 1))
    done
    return 1
}

# Waits up to $2 seconds (default 30) for the process $1 to end; its exit code in $EXIT_CODE.
wait_exit() {
    n=0
    while [ $n -lt $(( ${2:-30} * 5 )) ]; do
        if ! kill -0 "$1" 2>/dev/null; then wait "$1"; EXIT_CODE=$?; return 0; fi
        sleep 0.2; n=$((n + 1))
    done
    return 1
}

# Waits up to $3 seconds for the text $2 in the file(s) $1.
wait_text() {
    n=0
    while [ $n -lt $(( ${3:-60} * 5 )) ]; do
        cat $1 2>/dev/null | grep -qF "$2" && return 0
        sleep 0.2; n=$((n + 1))
    done
    return 1
}

# Waits up to $4 seconds for the text $2 to stand $3 times in the file(s) $1.
wait_count() {
    n=0
    while [ $n -lt $(( ${4:-60} * 5 )) ]; do
        [ "$(cat $1 2>/dev/null | grep -cF "$2")" -ge "$3" ] && return 0
        sleep 0.2; n=$((n + 1))
    done
    return 1
}

# Every line of a log has the shape "dd/mm/yy hh:mm:ss (ms) - tag - message \r".
check_log_shape() {
    bad=$(grep -cvP '^\d\d/\d\d/\d\d \d\d:\d\d:\d\d \( *\d{1,8}\) - [A-Za-z_]+ - .* \r$' "$1")
    [ "$bad" = 0 ] || { grep -vP '^\d\d/\d\d/\d\d \d\d:\d\d:\d\d \( *\d{1,8}\) - [A-Za-z_]+ - .* \r$' "$1" | head -3; return 1; }
}
