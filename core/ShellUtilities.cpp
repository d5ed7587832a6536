/*
 * Stateless Win32 helpers: a default LOGFONTA, a byte clear, ANSI-to-wide conversion on the
 * process heap, and shell path parsing built on that conversion.
 */
#include "core/ShellUtilities.h"

#include <cstring>

int InitSystemLogFont(LOGFONTA* font) {
    std::memset(font, 0, sizeof *font);
    font->lfHeight = 13;
    font->lfWeight = 400;
    std::strcpy(font->lfFaceName, "System");
    return 1;
}

// For a count of 10, two 4-byte clears cover bytes 0 to 7 and the second loop clears bytes 8 and
// 9.
int ZeroBytes(void* buffer, int count) {
    if (!buffer || count < 1) return 1;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    const int words = count / 4;
    for (int i = 0; i < words; ++i) std::memset(bytes + 4 * i, 0, 4);
    for (int i = words * 4; i < count; ++i) bytes[i] = 0;
    return 1;
}

wchar_t* AnsiToWide(const char* text, int length) {
    if (!text || length < -1) return nullptr;
    if (length == -1) length = static_cast<int>(std::strlen(text));
    // Room for length characters plus the terminator. MultiByteToWideChar gets length + 1 as its
    // room, so converted stays at or below length and wide[converted] is in range.
    auto* wide = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t)));
    if (!wide) return nullptr;
    wide[0] = 0;
    if (length == 0) return wide;
    // Only the bytes given: a caller's length need not be followed by a
    // terminator, so the string is ended here.
    const int converted = MultiByteToWideChar(CP_ACP, 0, text, length, wide, length + 1);
    if (converted <= 0) {
        HeapFree(GetProcessHeap(), 0, wide);
        return nullptr;
    }
    wide[converted] = 0;
    return wide;
}

void FreeWideText(wchar_t* text) {
    if (text) HeapFree(GetProcessHeap(), 0, text);
}

LPITEMIDLIST ParseDisplayNameToIdList(HWND owner, IShellFolder* folder, const char* path) {
    if (!folder) return nullptr;
    wchar_t* wide = AnsiToWide(path, -1);
    if (!wide) return nullptr;
    ULONG eaten = 0;
    LPITEMIDLIST list = nullptr;
    (void)folder->ParseDisplayName(owner, nullptr, wide, &eaten, &list, nullptr);
    FreeWideText(wide);
    return list;
}
