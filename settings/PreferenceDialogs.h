// The dialogs of the Preferences menu and the exit dialog. Each is modal,
// filled from the preferences when it opens and, on OK, stores what the user
// set through the preferences' setters, which write the ini file at once and
// tell the settings hand-over; Cancel stores nothing. The windows that show
// a setting (the bars, the document windows, the font table) take the new
// values as the dialog closes.
#pragma once
#include <windows.h>

// Opens the dialog of the template ("PREFERANSER", "PERSONALINFO",
// "ADVPREFERANSER", "NAMECOMPLETION", "STIL", "JPEGDLGPREFS", "PROXYPREFS",
// "CACHEPREFS", "MAILPREFS", "NEWSSETTINGS", "MULTIMEDIAPREFS", "SOUNDS",
// "WINPREFDLG", "SAVEWINDOWSETTINGS", "BARPREFS", "FONTEDIT") over the
// owner. Answers what the dialog ended with: 1 after OK, its cancel result
// otherwise, -1 when the dialog could not be made (the user has been told)
// or the name is none of these.
INT_PTR OpenPreferenceDialog(HWND owner, const char* templateName);

// Asks "Exit Zintu ?" with "Save windows" (enabled when [SYSTEM] ASK SAVE
// WINDOWS EXIT is on); OK stores the box in [USER PREFS] SAVE WINDOWS and
// answers 1, leaving full screen first; Cancel answers 0.
int ShowExitDialog(HWND owner);

// The shell's folder browser, limited to file-system folders, starting at
// the initial folder: 1 with the chosen folder's path in out (MAX_PATH
// characters), 0 when cancelled.
int BrowseForFolder(HWND owner, const char* title, const char* initial, char* out);

// The menu commands of the dialogs, Exit and Preferences > Associate.
void RegisterPreferenceCommands();
