// The main window's bars: the button bar ("TOPTOOLBAR") at the top, whose
// buttons and status field follow TOOLBAR TYPE (0 off, 1 simple, 2 full),
// the per-button show flags and the status-line placement (0 hidden, 1 on
// the button bar, 2 on the status bar "BOTTOMTOOLBAR2" at the bottom).
#pragma once
#include <windows.h>

// Make the bars as child panels of the frame (null after telling the user
// "Cannot create dialog box", or when the settings want none); an existing
// bar of that kind is replaced.
HWND CreateTopToolbar(HWND frame);
HWND CreateMainStatusBar(HWND frame);
HWND MainTopToolbar();
HWND MainStatusBar();
// Places the button bar's controls by the settings and sizes the bar to
// them; with neither buttons nor a status line the bar goes.
void LayoutMainToolbars(HWND bar);
// Makes both bars again after their settings changed and lays out the frame.
void RebuildMainToolbars(HWND frame);
// Repaints the status field of the bar that shows the status line.
void RepaintStatusLine();
// The frame's timer: the clock field shows each new second.
void TickMainToolbars();

// Each button of the button bar is greyed while the menu item of its command
// is (the active window decides which can be used).
void SyncMainToolbarButtons();
// The menu commands of the bars: the button-bar style (0 off, 1 simple,
// 2 full) and the status-line placement (0 hidden, 1 top, 2 bottom) for
// this run (not written), the bars made again, the frame laid out and the
// menu's check marks moved. The style stays while the start-up options
// lock the buttons.
void SetButtonBarStyle(int type);
void SetStatusLinePlacement(int mode);
// The check marks of the bar-style and status-line menu items.
void CheckBarMenuItems(HMENU menu);
// Registers those commands and the active window's own button bar switch.
void RegisterMainToolbarCommands();
