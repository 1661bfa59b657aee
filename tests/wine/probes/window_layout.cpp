// window_layout CLASS TITLE [FACE POINTS [KIND FACE POINTS]...]: the controls
// of a top-level window as the system holds them, so that a test can check the
// layout that a user sees.
//
// First lines: "program <path>" of the process that owns the window and
// "client <width> <height>" of the window's client area. Then one
// line per visible direct child window, in z order, tab separated:
//   kind  left,top,right,bottom  text-width  text-height  text
// kind is label, groupbox, button, combobox, listbox or the window class in
// lower case; the rectangle is in the window's client coordinates. For a combo
// box or a list box the text is its widest item. Font handles belong to the
// process that made them, so the text is measured with the font named here
// (default Tahoma 8 points), or for controls of one kind with the font named
// after that kind. Exit code 2 when the window does not exist.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FontChoice {
    std::string kind;  // empty: every other control
    std::string face;
    int points = 8;
};

std::string utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(const char* text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(wcslen(out.c_str()));
    return out;
}

std::string kindOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    std::string cls = utf8(name);
    for (char& ch : cls) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    if (cls == "static") return "label";
    if (cls == "button") return (style & 0x0F) == BS_GROUPBOX ? "groupbox" : "button";
    return cls;
}

SIZE measure(const std::wstring& text, const FontChoice& choice) {
    HDC dc = GetDC(nullptr);
    int height = -MulDiv(choice.points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, widen(choice.face.c_str()).c_str());
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    size.cy = tm.tmHeight;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size;
}

std::wstring textOf(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(wcslen(text.c_str()));
    return text;
}

// The widest of a combo box's or list box's items.
std::wstring widestItem(HWND hwnd, bool combo, const FontChoice& font) {
    const UINT countMsg = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT lengthMsg = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const UINT textMsg = combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::wstring widest;
    LONG widestWidth = -1;
    auto count = static_cast<int>(SendMessageW(hwnd, countMsg, 0, 0));
    for (int i = 0; i < count; ++i) {
        auto length = SendMessageW(hwnd, lengthMsg, static_cast<WPARAM>(i), 0);
        if (length <= 0) continue;
        // Room for either width of character: the lengths do not always say which.
        std::vector<wchar_t> item(static_cast<std::size_t>(length) * 2 + 2, L'\0');
        SendMessageW(hwnd, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
        std::wstring text(item.data());
        SIZE size = measure(text, font);
        if (size.cx > widestWidth) {
            widestWidth = size.cx;
            widest = text;
        }
    }
    return widest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && (argc < 5 || (argc - 5) % 3 != 0)) {
        std::fprintf(stderr, "usage: window_layout CLASS TITLE [FACE POINTS [KIND FACE POINTS]...]\n");
        return 1;
    }
    std::vector<FontChoice> fonts{{"", "Tahoma", 8}};
    if (argc >= 5) fonts[0] = {"", argv[3], std::atoi(argv[4])};
    for (int i = 5; i + 2 < argc; i += 3) fonts.push_back({argv[i], argv[i + 1], std::atoi(argv[i + 2])});
    HWND top = FindWindowW(widen(argv[1]).c_str(), widen(argv[2]).c_str());
    if (!top) {
        std::fprintf(stderr, "window_layout: no such window\n");
        return 2;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(top, &owner);
    wchar_t program[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner)) {
        if (!QueryFullProcessImageNameW(process, 0, program, &length)) program[0] = L'\0';
        CloseHandle(process);
    }
    std::printf("program %s\n", utf8(program).c_str());
    RECT client;
    GetClientRect(top, &client);
    std::printf("client %ld %ld\n", client.right, client.bottom);
    for (HWND child = GetWindow(top, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        std::string kind = kindOf(child);
        const FontChoice* font = &fonts[0];
        for (const FontChoice& f : fonts)
            if (f.kind == kind) font = &f;
        std::wstring text = kind == "combobox"  ? widestItem(child, true, *font)
                            : kind == "listbox" ? widestItem(child, false, *font)
                                                : textOf(child);
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        SIZE size = measure(text, *font);
        std::printf("%s\t%ld,%ld,%ld,%ld\t%ld\t%ld\t%s\n", kind.c_str(), r.left, r.top, r.right, r.bottom, size.cx,
                    size.cy, utf8(text).c_str());
    }
    return 0;
}
