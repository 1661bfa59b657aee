/*
 * Turns the tokens of CDU documents into the encoded lines of a screen and hands the changed ones
 * to the main thread. onElement keeps flags for the open elements, and onText uses them to choose
 * the line a text goes to: 0 for title and page number, 1 to 12 for the halves of the six rows, 13
 * for the scratchpad. When the screen closes, finishScreen encodes the pieces into finished_ and
 * saves them as the state dropDocument returns to. publish reads finished_ under the same lock,
 * but gives up at once if the reader holds it.
 */
#include "interface/aircraft/prosim/ProsimCduDocument.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool beginsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Must stay in the order of the Element enum: elementCode returns the index found here as the
// code, so "line3" at index 11 is kLine3.
constexpr const char* kElementNames[] = {
    "power", "message", "exec",  "fail",  "scratchpad", "screen", "title", "text",  "pageNumber",
    "line1", "line2",   "line3", "line4", "line5",      "line6",  "upper", "lower",
};

}  // namespace

ProsimCduDocument::ProsimCduDocument() : screen_(finished_, CduRunFormat::Plain, nullptr, "PROSIM737CDU") {
    // Gives dropDocument a state to restore when the very first document is malformed, before
    // finishScreen has saved one.
    screen_.save(finishedPieces_);
}

void ProsimCduDocument::dropDocument() {
    // The pieces and composed_ go back together; if one stayed behind, a later finishScreen would
    // encode or blank the wrong lines. Annunciator states already stored are not undone.
    screen_.restore(finishedPieces_);
    std::copy(std::begin(composedBefore_), std::end(composedBefore_), composed_);
    inScreen_ = inScratchpad_ = inTitle_ = inPageNumber_ = inUpper_ = inLower_ = false;
    line_ = 0;
    dropping_ = true;
}

int ProsimCduDocument::elementCode(const char* name) {
    for (int i = 0; i < static_cast<int>(std::size(kElementNames)); ++i)
        if (beginsWith(name, kElementNames[i])) return i;
    return kPower;  // no effect
}

int ProsimCduDocument::colourCode(const char* value) {
    static constexpr const char* kColours[] = {"cyan", "green", "magenta", "yellow", "red"};
    for (int i = 0; i < 5; ++i)
        if (beginsWith(value, kColours[i])) return i + 1;
    return 6;
}

void ProsimCduDocument::startLine(int line) {
    // The pieces are cleared as the element opens, so one that holds no text blanks its line,
    // while one the document leaves out keeps its old text.
    screen_.clearLine(line);
    composed_[line] = true;
}

void ProsimCduDocument::onElement(const XmlToken& token, std::uint8_t& code) {
    // A self-closed element such as exec with its state attribute comes with the close code too,
    // so the annunciator cases below do not look at opening.
    const bool opening = (code & xmlcode::kClose) == 0;
    const int element = elementCode(token.elementName);
    if (dropping_) {
        // The malformed document's own end is passed over too; a new one is read.
        if (element != kScreen) return;
        dropping_ = false;
        if (!opening) return;
    }
    switch (element) {
    case kMessage:
    case kExec:
    case kFail:
        if (beginsWith(token.attributeName, "state")) {
            const CduAnnunciator which = element == kMessage ? kCduMessage : element == kExec ? kCduExec : kCduFail;
            annunciators_[which].store(beginsWith(token.text, "true") ? 1 : 0);
        }
        return;
    case kScratchpad:
        inScratchpad_ = opening;
        if (opening) startLine(13);
        return;
    case kScreen:
        inScreen_ = opening;
        if (opening) {
            // A document dropped half-way must not leave its elements open.
            inScratchpad_ = inTitle_ = inPageNumber_ = inUpper_ = inLower_ = false;
            line_ = 0;
            screenComplete_.store(false);
        } else {
            finishScreen();
            code |= xmlcode::kDocument;
        }
        return;
    default:
        break;
    }
    if (!inScreen_) return;
    switch (element) {
    case kTitle:
        inTitle_ = opening;
        if (opening) startLine(0);
        break;
    case kPageNumber:
        inPageNumber_ = opening;
        break;
    case kLine1:
    case kLine2:
    case kLine3:
    case kLine4:
    case kLine5:
    case kLine6: {
        const int row = element - kLine1 + 1;
        line_ = opening ? row : 0;
        if (opening) {
            startLine(2 * row - 1);
            startLine(2 * row);
        }
        break;
    }
    case kUpper:
        if (line_ != 0) inUpper_ = opening;
        break;
    case kLower:
        if (line_ != 0) inLower_ = opening;
        break;
    case kText:
        if (!inTitle_ && !(line_ != 0 && (inUpper_ || inLower_))) break;
        colour_ = 0;
        if (code != xmlcode::kOpen) break;
        if (beginsWith(token.attributeName, "size")) break;  // the terminals have one size
        if (beginsWith(token.attributeName, "color"))
            colour_ = colourCode(token.text);
        else
            code = xmlcode::kError;
        break;
    default:
        break;
    }
}

void ProsimCduDocument::onText(const XmlToken& token, int& column, std::uint8_t&) {
    if (dropping_) return;
    const char* t = token.text;
    const int n = static_cast<int>(std::strlen(t));
    // The run takes the column before it is advanced: "ABC" and then "DE" on one line of the
    // document give columns 0 and 3. parse sets the column back to 0 at a line end.
    const CduRun run{.colour = colour_, .column = column, .length = n};
    column += n;
    if (inScratchpad_) {
        screen_.clearLine(13);
        screen_.append(13, t);
    } else if (inTitle_) {
        // Centred on the title line.
        const int at = (kCduColumns - n) / 2;
        // The text is set into a full line of blanks, so its run needs the centred column, not the
        // running one: on a 24-column line the 5 letters of ROUTE start at 9.
        std::string cells(kCduColumns, ' ');
        cells.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(n), t);
        screen_.append(0, cells);
        screen_.addRun(0, {.colour = colour_, .column = at, .length = n});
    } else if (inPageNumber_) {
        if (n > 0) screen_.write(0, 21, t);
    } else if (inUpper_) {
        screen_.append(2 * line_ - 1, t);
        screen_.addRun(2 * line_ - 1, run);
    } else if (inLower_) {
        screen_.append(2 * line_, t);
        screen_.addRun(2 * line_, run);
    }
}

void ProsimCduDocument::finishScreen() {
    std::lock_guard<std::mutex> lock(finishing_);
    screen_.compose();
    // A line no document composed stays empty rather than a bare prefix.
    for (int i = 0; i < kCduLineCount; ++i)
        if (!composed_[i]) finished_.line[i][0] = '\0';
    screen_.save(finishedPieces_);
    std::copy(std::begin(composed_), std::end(composed_), composedBefore_);
    screenComplete_.store(true);
    unpublished_.store(true);
}

int ProsimCduDocument::publish(CduScreenLines& lines, std::uint8_t (&annunciators)[kCduAnnunciatorCount],
                               std::vector<double>& parameters, int firstRow) {
    for (int i = 0; i < kCduAnnunciatorCount; ++i) annunciators[i] = annunciators_[i].load();
    if (!unpublished_.load()) return 0;
    // The reader is encoding a screen just now: the next cycle takes it.
    std::unique_lock<std::mutex> lock(finishing_, std::try_to_lock);
    // A screen that has begun since then has cleared screenComplete_; unpublished_ stays set and a
    // later call takes the lines.
    if (!lock.owns_lock() || !screenComplete_.load()) return 0;
    unpublished_.store(false);
    int marked = 0;
    for (int i = 0; i < kCduLineCount; ++i) {
        if (std::strcmp(finished_.line[i], lines.line[i]) == 0) continue;
        std::memcpy(lines.line[i], finished_.line[i], kCduLineBytes);
        const std::size_t row = static_cast<std::size_t>(firstRow + i);
        if (firstRow >= 0 && row < parameters.size()) parameters[row] = 1.0;
        ++marked;
    }
    return marked;
}
