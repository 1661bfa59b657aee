#pragma once
// Message boxes. Windows shows the real box. POSIX has no desktop to show it on:
// the text goes to standard error and to the diagnostic sink, and a box that asks
// a question answers with its safe default at once (No for Yes/No), so nothing
// ever waits for a person who is not there.
namespace platform {

enum MessageBoxStyle : unsigned {
    MbOk = 0x0,
    MbYesNo = 0x4,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
};
enum MessageBoxAnswer : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

int messageBox(const char* text, const char* caption, unsigned style);

// Where the POSIX backend reports what it would have shown; the program's log
// installs itself here. Null restores standard error only.
using DiagnosticSink = void (*)(const char* tag, const char* text);
void setDiagnosticSink(DiagnosticSink sink);
void reportDiagnostic(const char* tag, const char* text);

}  // namespace platform
