#!/bin/sh
# Checks a window's layout as probes/window_layout.exe reads it back from the
# system (its output on standard input): no two controls that hold text
# overlap, a group box holds a control whole or not at all and nothing covers
# its caption, every control lies in the window, and (unless --overlap-only)
# every text fits its control: a label its text, a button or a group box its
# caption with the frame's margins, a combo box its widest item beside the
# drop-down button. Prints each fault; exit code 1 when there is one.
#
#   wine window_layout.exe CLASS TITLE ... | tr -d '\r' | sh check-layout.sh [--overlap-only]
fit=1
[ "${1:-}" = "--overlap-only" ] && fit=0
awk -F '\t' -v fit="$fit" '
function overlap(a, b) {
    return L[a] < R[b] && L[b] < R[a] && T[a] < B[b] && T[b] < B[a]
}
function inside(outer, inner) {
    return L[outer] <= L[inner] && R[inner] <= R[outer] && T[outer] <= T[inner] && B[inner] <= B[outer]
}
function name(i) { return kind[i] " \"" text[i] "\" at " L[i] "," T[i] "," R[i] "," B[i] }
function fault(message) { print "layout: " message; faults++ }
/^client / { split($0, c, " "); width = c[2]; height = c[3]; next }
NF >= 4 {
    n++
    kind[n] = $1; split($2, r, ","); L[n] = r[1]; T[n] = r[2]; R[n] = r[3]; B[n] = r[4]
    textWidth[n] = $3; textHeight[n] = $4; text[n] = $5
}
END {
    if (n == 0) { fault("no controls read"); exit 1 }
    for (i = 1; i <= n; i++) {
        if (L[i] < 0 || T[i] < 0 || R[i] > width || B[i] > height) fault(name(i) " leaves the window")
        if (fit && text[i] != "") {
            room = R[i] - L[i]
            if (kind[i] == "label" && textWidth[i] > room) fault(name(i) " is narrower than its text (" textWidth[i] ")")
            if (kind[i] == "label" && textHeight[i] > B[i] - T[i]) fault(name(i) " is lower than its text (" textHeight[i] ")")
            if (kind[i] == "button" && textWidth[i] + 8 > room) fault(name(i) " is narrower than its caption (" textWidth[i] ")")
            if (kind[i] == "groupbox" && textWidth[i] + 16 > room) fault(name(i) " is narrower than its caption (" textWidth[i] ")")
            if (kind[i] == "combobox" && textWidth[i] + 20 > room) fault(name(i) " is narrower than its widest item (" textWidth[i] ")")
        }
        for (j = i + 1; j <= n; j++) {
            gi = kind[i] == "groupbox"; gj = kind[j] == "groupbox"
            if (gi != gj) {
                g = gi ? i : j; k = gi ? j : i
                if (overlap(g, k) && !inside(g, k)) fault(name(k) " crosses the frame of " name(g))
                # The caption stands on the frame line from about 8 pixels in.
                if (L[k] < L[g] + 8 + textWidth[g] && L[g] + 8 < R[k] && T[k] < T[g] + textHeight[g] && T[g] < B[k])
                    fault(name(k) " covers the caption of " name(g))
            } else if (overlap(i, j)) {
                fault(name(i) " overlaps " name(j))
            }
        }
    }
    exit faults > 0
}'
