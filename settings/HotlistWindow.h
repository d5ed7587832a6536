// The hotlist window: a floating MDI child (class "HOTLIST_DOCKED_OR_MDI")
// whose client form HL_MAINCLIENT shows the folder tree and, below it, the
// entries of the folder under the tree's caret in three columns (Title,
// Last Visited, Created). Entries open on Enter or a double click; Delete
// removes the selected ones; a click on a column's header sorts the whole
// hotlist by it (ascending, descending, then the user's own order).
#pragma once
#include <windows.h>

// Shows the window when it is hidden, hides (destroys) it when shown.
void ToggleHotlistWindow();
// The window, or null while hidden.
HWND HotlistWindowHandle();
// The two trees of the window's form, or null.
HWND HotlistFolderTree();
HWND HotlistEntryList();
// Fills both trees anew from the hotlist.
void RefreshHotlistWindow();
