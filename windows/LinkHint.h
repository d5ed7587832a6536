// The hint window ("INFODIALOG", one per program): the small popup beside
// the mouse pointer that shows the help text of the bar button under the
// mouse ([USER PREFS] POPUP BUTTON HELP) or the address of the link under
// it (POPUP LINK ADDRESS), with the hover handling of the bars.
#pragma once
#include <windows.h>

// The hint window, made on first use (shown); null after telling the user
// "Cannot create dialog box". A second call gives it the focus.
HWND OpenHintWindow(HWND owner);

// Shows the window list's link text in the hint, sized to the text and
// placed below the pointer inside the screen; an empty link text hides it.
// A hint already shown follows the pointer only once the pointer has gone
// well away from it, unless immediately is set.
void UpdateLinkHint(bool immediately);
// Hides the hint; one still waiting for its delay does not come.
void HideLinkHint();

// Hint kinds of ShowHint: 1-3 and 5 hide the hint (and clear the link and
// status texts), 4 the help text of a control id, 6 a given text.
constexpr int kHintHide = 1;
constexpr int kHintControlHelp = 4;
constexpr int kHintText = 6;
void ShowHint(int kind, int id, bool immediately, const char* text);

// The bars' WM_SETCURSOR step: a new control under the mouse becomes the
// status window and, while POPUP BUTTON HELP is on, shows its help text in
// the hint; anything else hides the hint.
void HandleToolbarHover(HWND dialog, HWND control);

// A hint waits: it shows only once the pointer has rested for ten ticks of
// the frame's 100 ms timer. Hovering a link restarts the wait; the frame's
// timer advances it and, at the tenth tick, shows the waiting button hint
// or, while POPUP LINK ADDRESS is on, the link's, while the frame is the
// active window.
void RestartLinkHintDelay();
void AdvanceLinkHintDelay(HWND frame);
// The hint's window, null before it is first made.
HWND LinkHintWindow();
