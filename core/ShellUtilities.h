// Small helpers several windows share: the first value of the default font
// description, a byte clear for the structures handed to the system's
// choosers, ANSI text as a new wide string, and a file-system path as a
// shell item id list. None keeps state or shows anything.
#pragma once
#include <windows.h>

#include <shlobj.h>

// Fills the font with the system font's description: height 13, weight 400,
// every other number 0, face "System". Answers 1.
int InitSystemLogFont(LOGFONTA* font);

// Clears count bytes from the buffer, four at a time and the rest singly; a
// count below 1 clears nothing. Answers 1.
int ZeroBytes(void* buffer, int count);

// The text in the ANSI code page as a new wide string, terminated, from the
// program heap (free it with FreeWideText); length -1 measures the text.
// Null when the length is below -1, or the memory or the conversion fails.
wchar_t* AnsiToWide(const char* text, int length);
void FreeWideText(wchar_t* text);

// The folder's item id list of the path (relative to the folder), which the
// caller frees with the shell's allocator; null when the folder knows no
// such item.
LPITEMIDLIST ParseDisplayNameToIdList(HWND owner, IShellFolder* folder, const char* path);
