// Drawing of the bars' own buttons and panels in the user-interface colours
// of the preferences: button pictures, raised and sunken text panels,
// status icons, bitmap buttons with their labels, the security panel, the
// transfer statistics panels, and the placing of bar controls in rows.
#pragma once
#include <windows.h>

#include <string>

// Flags of DrawButtonBitmap besides the picture id in the low 12 bits.
constexpr unsigned kPictureSingle = 0x4000;    // the picture's own cell only
constexpr unsigned kPictureDisabled = 0x8000;  // embossed, the disabled look
// Draws the button picture of the id (Preferences::GetButtonBitmap) with its
// top-left corner at x, y, transparent where the picture has the colour of
// its pixel (1, 1). Answers 0 for id 0 or a missing picture, else 1.
int DrawButtonBitmap(HDC dc, int x, int y, unsigned flags);
// The size of that picture (0, 0 when there is none).
SIZE ButtonBitmapSize(int id);

// The user-interface font, background brush and text colours, or the
// system's where the preferences have none.
HFONT UiFont();
HBRUSH UiBackgroundBrush();
COLORREF UiTextColour(bool disabled);

// Text panel styles.
constexpr int kPanelSingleLine = 1;  // one line, centred vertically
constexpr int kPanelTallFont = 2;    // a font of the panel's height - 6
constexpr int kPanelCentred = 4;     // centred horizontally
// A bevelled panel (raised, or sunken) with its text inset by 3 pixels.
void DrawTextPanel(const DRAWITEMSTRUCT* item, bool sunken, const char* text, int style);
// The same bevel on a fill of the documents' background colour in use.
void DrawBackgroundPanel(const DRAWITEMSTRUCT* item, bool sunken);
// A bevelled button filled with the colour (with useColour; else the
// user-interface background) and its text centred in the font (the
// user-interface font when null) and text colour (CLR_INVALID: the
// user-interface text colour): the colour choosers and text samples of the
// preference dialogs.
void DrawColourButton(const DRAWITEMSTRUCT* item, const char* text, HFONT font, COLORREF colour,
                      bool useColour, COLORREF textColour = CLR_INVALID);
// The picture of the id at the left of the item, centred vertically; with
// TOOLBAR TYPE 3 or 4 and not small, the big picture (id + 1).
void DrawStatusIcon(const DRAWITEMSTRUCT* item, int iconId, bool small);
// A bitmap button: background (the hot brush under the mouse), bevel
// (sunken while pressed), the picture and, unless small, its label under it.
void DrawOwnerButton(const DRAWITEMSTRUCT* item, int imageId, const char* text, bool pressed, bool small);
// The security button: "No Sec.", "Lo Sec.", "Md Sec." or "Hi Sec." with its
// picture, by the level 0 to 3 (10 counts as 0).
void DrawSecurityPanel(const DRAWITEMSTRUCT* item, int level, bool small);
// The window that the mouse is over, for the buttons' hot look.
void SetHoverControl(HWND control);
HWND HoverControl();

// A statistics panel: a sunken panel with its text centred in one line,
// after an icon (0 for none) whose area is iconArea pixels wide. barPercent
// fills that much of the panel in the progress brush (-1: none); an
// activity step (0-9, -1 for none) draws a block of a tenth of the width
// at that tenth.
struct StatisticsPanel {
    std::string text;
    int iconId = 0;
    int barPercent = -1;
    int activityStep = -1;
};
void DrawStatisticsPanel(const DRAWITEMSTRUCT* item, const StatisticsPanel& panel);
// The icon area of the progress panel: 20 pixels, or 40 with a tool-bar
// type other than 0, 1 and 2 and big buttons.
int ProgressIconArea(bool small);

// Places a bar control at (x, y) with the size, shown or hidden, and moves
// x past it. With wrap, when the next control of that width would pass the
// row's right edge, x goes back to 2 and the answer is 1 (a new row).
int PlaceToolbarControl(HWND control, int* x, int y, int width, int height, int rowRight, bool show,
                        bool wrap);
