// The functions the program exports so that a window of its own (the help
// viewer) or of another program embeds a document view: open a view as a
// child of a window, load an address into it, stop it and close it. The
// view is an ordinary document window of the window list.
#pragma once
#include <windows.h>

extern "C" {
// The view, or null after telling the user it could not be made. A non-zero
// id becomes the view's window number.
__declspec(dllexport) HWND WINAPI ZN_OpenWin(HWND parent, int x, int y, int width, int height, int id);
__declspec(dllexport) LRESULT WINAPI ZN_CloseWin(HWND view);
// Opens the address in the view as if the user had typed it there.
__declspec(dllexport) void WINAPI ZN_Get(HWND view, const char* url);
__declspec(dllexport) int WINAPI ZN_Stop(HWND view);
}
