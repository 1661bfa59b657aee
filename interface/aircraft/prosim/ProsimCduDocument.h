#pragma once
// What the ProSim737 CDU service's XML documents say: the captain's CDU screen
// and the CDU annunciators. The XML reader hands its tokens to this object's
// handlers (reader thread); the profile's poll takes finished screens with
// publish (main thread).
//
// A document is a `screen` element, with annunciator elements before or after it:
//
//     <exec state="true"/>
//     <screen>
//     <title><text color="white"><![CDATA[ROUTE]]></text></title><pageNumber><![CDATA[1/2]]></pageNumber>
//     <line3><upper><text color="cyan"><![CDATA[ABC]]></text></upper><lower>...</lower></line3>
//     <scratchpad><![CDATA[KJFK]]></scratchpad>
//     </screen>
//
// The lines of a document are composed piece by piece and encoded when its
// `screen` closes; only then can publish see them. A line that a document does
// not compose keeps what it had. The main thread never waits: when the reader
// is encoding a screen at that moment, publish leaves it to the next cycle.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "interface/aircraft/CduScreen.h"
#include "interface/aircraft/prosim/XmlReader.h"

// The annunciator bytes in the order of the profile's output rows.
enum CduAnnunciator { kCduExec = 0, kCduMessage = 1, kCduDisplay = 2, kCduFail = 3, kCduAnnunciatorCount = 4 };

class ProsimCduDocument : public XmlHandler {
public:
    ProsimCduDocument();

    // --- Reader thread (through XmlReader::parse) ---
    void onElement(const XmlToken& token, std::uint8_t& code) override;
    void onText(const XmlToken& token, int& column, std::uint8_t& code) override;
    // The document being read is malformed (or its start was lost): none of it
    // reaches a screen. The pieces it composed are undone, and everything up to
    // its `screen`'s end, or the next `screen` that opens, is passed over.
    void dropDocument();

    // --- Main thread ---

    // Copies the lines of the last finished screen that differ from `lines` into
    // them and sets `parameters[firstRow + line]` to 1 for each; copies the
    // annunciator bytes into `annunciators`. Returns the lines marked; 0 while no
    // new screen is finished.
    int publish(CduScreenLines& lines, std::uint8_t (&annunciators)[kCduAnnunciatorCount],
                std::vector<double>& parameters, int firstRow);

    bool screenComplete() const { return screenComplete_.load(); }
    std::uint8_t annunciator(CduAnnunciator which) const { return annunciators_[which].load(); }
    // The encoded line as the last finished screen left it ("" when never composed);
    // on the reader's thread, or while no reader runs.
    const char* finishedLine(int line) const { return finished_.line[line]; }

    // Element codes, by the first name that begins the element's name.
    enum Element {
        kPower = 0, kMessage, kExec, kFail, kScratchpad, kScreen, kTitle, kText, kPageNumber,
        kLine1, kLine2, kLine3, kLine4, kLine5, kLine6, kUpper, kLower,
    };
    static int elementCode(const char* name);
    // 1 cyan, 2 green, 3 magenta, 4 yellow, 5 red (by the beginning of the value),
    // 6 any other colour.
    static int colourCode(const char* value);

private:
    void startLine(int line);
    void finishScreen();

    bool inScratchpad_ = false;
    bool inScreen_ = false;
    bool inTitle_ = false;
    bool inPageNumber_ = false;
    bool inUpper_ = false;
    bool inLower_ = false;
    int colour_ = 0;
    int line_ = 0;  // line-select row 1..6, 0 outside them
    bool composed_[kCduLineCount] = {};  // a document has composed the line
    bool dropping_ = false;              // passing over the rest of a malformed document
    bool composedBefore_[kCduLineCount] = {};  // composed_ as the last finished screen left it

    CduScreenLines finished_{};  // encoded at the end of each screen
    CduScreen screen_;           // the pieces as they arrive
    CduScreen::Snapshot finishedPieces_;  // screen_ as the last finished screen left it
    std::mutex finishing_;       // the reader encoding into finished_, or publish reading it
    std::atomic<bool> screenComplete_{false};
    std::atomic<bool> unpublished_{false};
    std::atomic<std::uint8_t> annunciators_[kCduAnnunciatorCount] = {};
};
