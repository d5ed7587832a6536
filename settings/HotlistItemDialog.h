// "Item Properties" (HL_EDITITEM): the name, nickname, address and
// description of a hotlist entry, with its folder and times to read.
#pragma once
#include <windows.h>

#include "settings/HotlistItem.h"

// Runs the dialog modally on the entry, which is or will be a child of the
// folder. On OK every field that is not empty replaces the entry's value
// and the answer is true; a nickname with '.', ':' or '/' is refused and
// the dialog stays. With saveDisabled OK is greyed.
bool EditHotlistItem(HWND owner, HotlistItem& item, const HotlistFolder& folder, bool saveDisabled);

// A time as the dialog shows it: the local date and time, empty for 0.
std::string HotlistDisplayTime(HotlistTime time);

// "HotList Properties" (HL_FILEPROPERTIES): the hotlist's file, to read.
void ShowHotlistFileProperties(HWND owner, const std::string& path);

// What "HotList Preferences" (HL_PREFS) edits.
struct HotlistPreferences {
    bool customFont = false;
    LOGFONTA font{};  // the custom font
    bool treeMenuChars = false;
    bool ownerDraw = true;  // the dialog shows its inverse, plain menus
    bool showCommands = true;
    int maxWidthRatio = 25;  // percent of the screen, 10..90
};
// Runs the dialog on the values; "Custom" asks for the font at once and
// keeps what is chosen. True on OK with the values changed.
bool EditHotlistPreferences(HWND owner, HotlistPreferences& preferences);
