// Painting of the owner-drawn items of every bar (the main window's button
// and status bars, the document windows' bars): buttons with their pictures
// and labels, the status and clock fields, the progress texts, the
// statistics panels, and the image-mode, document-mode and security buttons.
#pragma once
#include <windows.h>

#include <string>

#include "core/BarDrawing.h"
#include "windows/DocumentBarHost.h"

// The bars' font: the user-interface font of the preferences, or the
// system's dialog font without them.
HFONT BarFont();

// How a bar draws its items: its small-button preference and, for a
// document window's bar, the window it shows.
struct BarItemContext {
    bool smallButtons = false;
    const DocumentBarHost* host = nullptr;
};
// Draws the item by its control id; false for an id no bar draws.
bool DrawBarItem(const DRAWITEMSTRUCT* item, const BarItemContext& context);

// What a transfer statistics panel of a window's bottom bar (progress,
// images, speed, time, bytes, by control id) shows for the window's
// figures: its text, icon, bar and activity block.
StatisticsPanel StatisticsPanelFor(int controlId, const BarFigures& figures);

// A button's label string and the first of its six picture cells; false
// for ids that are no bar button.
bool BarButtonPicture(int controlId, int* labelId, int* firstCell);

// The image-mode button: "Off" while images are shown, "Show" while they
// are restricted, "Load" while they are off (string-table texts), with the
// picture of that mode.
void DrawImageModeButton(const DRAWITEMSTRUCT* item, bool imagesOff, bool imagesRestricted, bool small);
// The string id of that label.
int ImageModeLabelId(bool imagesOff, bool imagesRestricted);

// The current time as the clock field shows it, "hh:mm:ss".
std::string ClockText();
