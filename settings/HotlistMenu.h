// The hotlist as a pop-up of the frame's menu bar ("&Lists"): each folder a
// sub-menu, each address an item that opens it, built anew from the tree
// each time the pop-up opens. The items are drawn by the program (name and
// picture, cut to a share of the screen width) unless the user asked for
// plain menus that a screen reader can read. A folder's menu may start with
// its own commands (add the current page here, make it active, open all)
// and ends in "More Items..." where it would not fit on the screen.
#pragma once
#include <windows.h>

// Puts the pop-up into the frame's menu bar, before "&Mail".
void InsertHotlistMenu(HWND frame);
// Takes it out again (the frame keeps its other menus).
void RemoveHotlistMenu(HWND frame);
// The frame tells each pop-up as it opens: the hotlist's own is built anew,
// one of its sub-menus is left as built, any other empties it. Whether the
// pop-up is the hotlist's (its items are then never greyed for want of a
// dispatcher handler).
bool HotlistMenuOpening(HMENU popup);
// The frame's WM_MEASUREITEM and WM_DRAWITEM of menu items: true when the
// item was the hotlist's.
bool MeasureHotlistMenuItem(MEASUREITEMSTRUCT& item);
bool DrawHotlistMenuItem(const DRAWITEMSTRUCT& item);
// A command chosen in the hotlist menu (an entry or a folder's command):
// carried out, true. False for any other id, and whenever the last pop-up
// opened was not the hotlist's.
bool HotlistMenuCommand(UINT id);
