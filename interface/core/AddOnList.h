#pragma once
// The text of a simulator's add-on list "dll.xml": whether it names our module,
// and the module's entry added before the document's closing tag. The text is
// handled as bytes: whatever the user wrote outside our entry stays as it was.
#include <string>

// The add-on entry of the in-simulator module, as it goes into the list (line
// breaks become the list's own).
inline constexpr char kAddOnEntry[] =
    "\t<Launch.Addon>\n"
    "\t\t<Name>KRInterface</Name>\n"
    "\t\t<Disabled>False</Disabled>\n"
    "\t\t<Path>Modules\\KRInterface.dll</Path>\n"
    "\t\t<DllStartName>module_init</DllStartName>\n"
    "\t\t<DllStopName>module_deinit</DllStopName>\n"
    "\t</Launch.Addon>\n";
// The line that tells that the module is listed.
inline constexpr char kAddOnNameLine[] = "<Name>KRInterface</Name>";
// The document's closing tag, before whose line the entry goes.
inline constexpr char kAddOnListEnd[] = "</SimBase.Document>";

// True when the list already names the module.
bool addOnListNamesModule(const std::string& text);
// True when the list has the closing tag the entry goes before.
bool addOnListHasEnd(const std::string& text);
// Adds the entry before the first line holding the closing tag. When other
// text stands before the tag on that line, the entry goes right before the tag
// on a line of its own, so that the document stays well formed. The entry's
// line breaks are the list's (CR LF unless its first line ends in LF alone).
// False, with `text` unchanged, when there is no closing tag.
bool addModuleEntry(std::string& text);
