// Inline media through the system's Media Control Interface: what every
// screen device shares (the command sender, the hidden window that hears
// the devices no document owns, the window's way back when a media
// document ends).
#pragma once
#include <windows.h>

#include <mmsystem.h>

// Every MCI command goes through this; tests put their own in to see the
// commands and to make them fail. Null restores the system's.
using MciSendProc = MCIERROR(WINAPI*)(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
void SetMciSender(MciSendProc send);
MCIERROR SendMci(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);

// Message 20101: a media file could not be played.
constexpr UINT kMediaPlayError = 20101;
// Shows it for the window.
void ShowMediaPlayError(HWND window);

// The hidden "static" window whose procedure is mciNotifyWndProc: made at
// start-up, destroyed after the message loop.
HWND CreateMciNotifyWindow();
void DestroyMciNotifyWindow();
HWND MciNotifyWindow();
extern "C" __declspec(dllexport) LRESULT CALLBACK mciNotifyWndProc(HWND window, UINT message, WPARAM wParam,
                                                                   LPARAM lParam);

// The document windows' part: the last play of a window's media ended, and
// the window goes back when it shows a media document.
using MediaEndedHandler = void (*)(HWND deviceWindow);
void SetMediaEndedHandler(MediaEndedHandler handler);
void NotifyMediaEnded(HWND deviceWindow);
