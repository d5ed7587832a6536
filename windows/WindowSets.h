// Saving the open document windows to a window-set file and making them
// again from one (windows/WindowSetFile.h holds the format). Start-up and
// exit reach these through the keeper installed in core/Session.h; the file
// commands call them with a name the user chose.
#pragma once
#include <windows.h>

// Writes every document window but the download window. Without a name the
// "WINDOWS STORAGE FILE" is used (none set: nothing is written, 0); a name
// given becomes that setting once its file is written. The file is replaced
// only once the new one is whole. With uiSettings the menu's presence is
// kept as "SHOW MENU", and the status-line placement and the bar style with
// its button settings as they are in this run. 1 when written.
int SaveWindowSetFile(const char* name, bool uiSettings);

// Makes the windows of the file (at most 20) and fills each from its
// record; a file that is no window set, or is cut, makes no window and
// tells the user. At start-up the frame then takes its saved place, and the
// windows get their history only with "STARTUP TYPE" 0. Unless this is
// start-up with a type other than 0 and 1, each window is started half a
// second later (0x8020).
void RestoreWindowSetFile(const char* name, bool atStartup);

// A file whose name ends in ".win" (any case): the windows shown are
// minimised and the set's windows made. False for other names.
bool OpenIfWindowSetFile(const char* path);

// What the view does with 0x8020: open the addresses of the command line
// when there are any; else mode 0 returns to the restored history place, 1
// opens the home page in the window, 2 opens it in a new maximised window.
void OpenStartupDocuments(HWND view, int mode);

// Goes to the history place the window was restored or cloned with (its
// history position, or its last entry when the position is out of range).
void RestoreHistoryPosition(HWND view);

// Installs the keeper that start-up and exit use; removed before the
// windows go.
void InstallWindowSetKeeper();
void RemoveWindowSetKeeper();
