// The hotlist window: docked at the frame's left edge or floating as an MDI
// child (class "HOTLIST_DOCKED_OR_MDI" either way), whose client form
// HL_MAINCLIENT shows the folder tree and, below a bar that moves the border
// between them, the entries of the folder under the tree's caret in three
// columns (Title, Last Visited, Created). Entries open on Enter or a double
// click; Delete removes the selected ones; a click on a column's header
// sorts the whole hotlist by it (ascending, descending, then the user's own
// order). Its settings live in [HOTLISTWINDOW] of the ini file.
#pragma once
#include <windows.h>

struct HotlistWindowSettings {
    bool treeMenuChars = false;  // typing a letter acts on the one row it names
    bool customFont = false;
    int ySplitter = -1;          // the folder tree's height; -1 until placed
    bool visible = true;
    bool isDocked = false;
    bool stayOnTop = true;
    int cxDocked = 256;
    int cxNameDocked = 206;
    int cxNameFloating = 150;
    RECT rectMDI = {75, 50, 538, 505};  // in the MDI client
    bool useUiFont = true;
};
// The settings in use.
HotlistWindowSettings& HotlistWindowPrefs();
// Reads them from the ini file (defaults without one); written back by
// SaveHotlistWindowSettings unless the hotlist may not be saved.
void LoadHotlistWindowSettings(const char* ini);
void SaveHotlistWindowSettings(const char* ini);

// Shows the window when it is hidden, hides (destroys) it when shown.
void ToggleHotlistWindow();
// Destroys the window (its settings keep whether it is to show).
void CloseHotlistWindow();
// Docks or floats the window (made anew when shown).
void SetHotlistWindowDocked(bool docked);
// The window, or null while hidden.
HWND HotlistWindowHandle();
// The two trees of the window's form and the bar between them, or null.
HWND HotlistFolderTree();
HWND HotlistEntryList();
HWND HotlistSplitter();
// Fills both trees anew from the hotlist.
void RefreshHotlistWindow();
