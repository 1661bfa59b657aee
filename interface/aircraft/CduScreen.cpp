/*
 * Composes a CDU screen in working cells, encodes it into the text lines the terminals read, and
 * marks the lines that changed. Text and colour runs gather in working_, compose turns them into
 * the profile's buffers in lines_, and mark compares those buffers with marked_, the copy of what
 * was last marked. The order is therefore begin or clearLine, then writes and runs, then compose,
 * then mark. CduCompositionTimer stands apart and only tells a profile when to compose again.
 */
#include "interface/aircraft/CduScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "platform/Clock.h"

// The result is all or nothing: a run that is refused or does not fit `out` leaves an empty text
// and returns 0, so callers can use 0 as the test for validity. The size is checked even for
// Plain, which never writes it.
int formatCduRun(char* out, std::size_t size, CduRunFormat format, const CduRun& run) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (run.colour < 0 || run.size < 0 || run.size > 9) return 0;
    // Cut to the screen: the fields are two digits, columns 00 to 23.
    int column = run.column, length = run.length;
    // Cells left of the screen are taken off the length: column -2 with length 5 becomes column 0
    // with length 3. At the right edge, column 22 with length 5 is cut to length 2.
    if (column < 0) {
        length += column;
        column = 0;
    }
    if (column >= kCduColumns || length <= 0) return 0;
    length = std::min(length, kCduColumns - column);
    const int n = format == CduRunFormat::Sized
                      ? std::snprintf(out, size, ";C%d%d%.2d%.2d", run.colour, run.size, column, length)
                      : std::snprintf(out, size, ";C%d%.2d%.2d", run.colour, column, length);
    // snprintf returns the length it wanted, so n >= size means the text was cut short, and half a
    // run must not go out.
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        out[0] = 0;
        return 0;
    }
    return n;
}

CduCompositionTimer::CduCompositionTimer(TickSource ticks, std::uint32_t periodMs)
    : ticks_(std::move(ticks)), periodMs_(periodMs) {}

std::uint32_t CduCompositionTimer::now() const { return ticks_ ? ticks_() : platform::tickCount(); }

bool CduCompositionTimer::due() {
    const std::uint32_t t = now();
    // The unsigned difference stays right when the tick count wraps: from 4294967290 to 94 it is
    // 100, so a period of 100 has passed. Since last_ becomes the present tick, a late call does
    // not cause several quick ones to catch up.
    if (started_ && static_cast<std::uint32_t>(t - last_) < periodMs_) return false;
    last_ = t;
    started_ = true;
    return true;
}

std::uint32_t CduCompositionTimer::msUntilDue() const {
    if (!started_) return 0;
    const std::uint32_t passed = now() - last_;
    return passed >= periodMs_ ? 0 : periodMs_ - passed;
}

void CduCompositionTimer::restart() {
    last_ = now();
    started_ = true;
}

// The object keeps a reference to `lines` and the bare `logTag` pointer, so both must outlive it.
CduScreen::CduScreen(CduScreenLines& lines, CduRunFormat format, CduGlyphMap glyphs, const char* logTag,
                     CduUnderscore underscore)
    : lines_(lines),
      format_(format),
      glyphs_(glyphs),
      logTag_(logTag ? logTag : "CduScreen"),
      blank_(underscore == CduUnderscore::Blank ? kCduBlank : '\0') {
    // The buffers now equal the zeroed marked_, so a mark before the first compose finds no
    // change. After that compose each line has its prefix and counts as changed.
    std::memset(&lines_, 0, sizeof lines_);
    for (int i = 0; i < kCduLineCount; ++i) clearLine(i);
}

void CduScreen::begin() {
    for (WorkingLine& w : working_) {
        std::fill(std::begin(w.cells), std::end(w.cells), blank_);
        w.length = kCduColumns;
        w.runCount = 0;
        w.refused = 0;
        w.runOpen = false;
    }
}

void CduScreen::clearLine(int line) {
    if (!validLine(line)) return;
    WorkingLine& w = working_[line];
    w.length = 0;
    w.runCount = 0;
    w.refused = 0;
    w.runOpen = false;
}

int CduScreen::write(int line, int column, std::string_view text) {
    if (!validLine(line)) return 0;
    WorkingLine& w = working_[line];
    int written = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Computed in a wider type so that an extreme column cannot overflow. Column -2 with
        // "ABCD" skips two characters, puts "CD" in cells 0 and 1 and returns 2.
        const long long at = static_cast<long long>(column) + static_cast<long long>(k);
        if (at < 0) continue;
        if (at >= kCduColumns) break;
        const int c = static_cast<int>(at);
        while (w.length < c) w.cells[w.length++] = blank_;
        w.cells[c] = text[k];
        if (w.length < c + 1) w.length = c + 1;
        ++written;
    }
    return written;
}

// After begin a line is already 24 cells long, so nothing can be appended; clearLine has to come
// first.
int CduScreen::append(int line, std::string_view text) {
    if (!validLine(line)) return 0;
    return write(line, working_[line].length, text);
}

// The view points into the working cells: it has no terminator, and later writes to the line show
// through it.
std::string_view CduScreen::text(int line) const {
    if (!validLine(line)) return {};
    return {working_[line].cells, static_cast<std::size_t>(working_[line].length)};
}

void CduScreen::setCell(int line, int column, char cell) { write(line, column, std::string_view(&cell, 1)); }

int CduScreen::length(int line) const { return validLine(line) ? working_[line].length : 0; }

bool CduScreen::addRun(int line, const CduRun& run) {
    if (!validLine(line)) return false;
    char text[32];
    // Formatted only to test the run, which is then stored as given and cut to the screen again in
    // encode. A run that fails here is not counted as refused.
    if (formatCduRun(text, sizeof text, format_, run) == 0) return false;
    WorkingLine& w = working_[line];
    if (w.runCount == kMaxRuns) {
        ++w.refused;  // could never fit: counted with the dropped ones
        return false;
    }
    w.runs[w.runCount++] = run;
    return true;
}

bool CduScreen::openRun(int line, int colour, int column, int size) {
    if (!validLine(line) || working_[line].runOpen) return false;
    working_[line].runOpen = true;
    working_[line].open = CduRun{.colour = colour, .size = size, .column = column, .length = 0};
    return true;
}

bool CduScreen::closeRun(int line, int length) {
    if (!validLine(line) || !working_[line].runOpen) return false;
    WorkingLine& w = working_[line];
    // Closed before addRun is asked, so a run it rejects does not stay open and block the next
    // openRun.
    w.runOpen = false;
    CduRun run = w.open;
    run.length = length;
    return addRun(line, run);
}

void CduScreen::clearRuns(int line) {
    if (!validLine(line)) return;
    working_[line].runCount = 0;
    working_[line].refused = 0;
    working_[line].runOpen = false;
}

// The caller must pass a valid line and a buffer of kCduLineBytes. A short line is not padded, so
// its runs follow straight after its last cell.
void CduScreen::encode(int line, char* out) {
    WorkingLine& w = working_[line];
    int n = std::snprintf(out, kCduLineBytes, "LINE%.2d:", line);
    for (int c = 0; c < w.length; ++c) {
        char cell = w.cells[c];
        if (cell == blank_ || cell == 0)
            cell = ' ';  // a terminator inside the text would hide the runs
        else if (glyphs_ && (cell = glyphs_(cell)) == 0)
            cell = ' ';
        out[n++] = cell;
    }
    out[n] = 0;
    // Whole runs while they fit, the terminator kept.
    int kept = 0;
    // The first run that does not fit ends the loop, even if a later one is shorter. A full line
    // takes 7 + 24 = 31 characters: 13 Plain runs of 7 reach 122 and a 14th would need 129, while
    // 12 Sized runs of 8 reach exactly 127.
    for (; kept < w.runCount; ++kept) {
        char run[32];
        const int r = formatCduRun(run, sizeof run, format_, w.runs[kept]);
        if (n + r > kCduLineBytes - 1) break;
        std::memcpy(out + n, run, static_cast<std::size_t>(r) + 1);
        n += r;
    }
    w.dropped = (w.runCount - kept) + w.refused;
}

void CduScreen::compose() {
    for (int i = 0; i < kCduLineCount; ++i) encode(i, lines_.line[i]);
}

int CduScreen::mark(std::vector<double>& parameters, int firstRow, bool everyLine) {
    int marked = 0;
    for (int i = 0; i < kCduLineCount; ++i) {
        const char* now = lines_.line[i];
        // The comparison stops at the terminator, so bytes left behind it by an earlier, longer
        // line do not count as a change.
        const bool changed = std::strncmp(now, marked_[i], kCduLineBytes) != 0;
        if (!changed && !everyLine) continue;
        if (changed && working_[i].dropped > 0)
            writeLog(logTag_, "LINE%.2d: %d colour runs do not fit the line, not sent", i, working_[i].dropped);
        const long long row = static_cast<long long>(firstRow) + i;
        // A row outside `parameters` sets no mark, but the line is still remembered and counted,
        // so it is not tried again until it changes.
        if (row >= 0 && row < static_cast<long long>(parameters.size())) parameters[static_cast<std::size_t>(row)] = 1;
        std::memcpy(marked_[i], now, kCduLineBytes);
        marked_[i][kCduLineBytes - 1] = 0;
        ++marked;
    }
    return marked;
}

int CduScreen::publish(std::vector<double>& parameters, int firstRow, bool everyLine) {
    compose();
    return mark(parameters, firstRow, everyLine);
}

// Encoded lines begin with "LINE" and so never equal a zeroed copy, which makes the next mark find
// them all changed.
void CduScreen::forgetMarked() { std::memset(marked_, 0, sizeof marked_); }

// Covers the working lines with their runs, an open run included. The encoded buffers and marked_
// are left out, so a restore shows in the buffers only after the next compose.
void CduScreen::save(Snapshot& snapshot) const { std::copy(std::begin(working_), std::end(working_), snapshot.lines_); }

void CduScreen::restore(const Snapshot& snapshot) {
    std::copy(std::begin(snapshot.lines_), std::end(snapshot.lines_), working_);
}

const char* CduScreen::line(int line) const { return validLine(line) ? lines_.line[line] : ""; }

int CduScreen::droppedRuns(int line) const { return validLine(line) ? working_[line].dropped : 0; }
