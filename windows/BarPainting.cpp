/*
 * Paints the owner-drawn controls of the bars. DrawBarItem handles each draw request by control
 * id. It first looks the id up in the button table and draws a picture button with its
 * string-table label. Otherwise it paints the text fields, the clock, the statistics panels, or
 * the document-mode, security and image-mode buttons. The statistics panels get their text, icon,
 * percentage and activity block from StatisticsPanelFor, which reads the host window's figures.
 * Without a host, default figures and empty texts are used.
 */
#include "windows/BarPainting.h"

#include <algorithm>
#include <ctime>

#include "core/BarDrawing.h"
#include "core/MessageBoxes.h"
#include "core/PanelTexts.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"
#include "resources/BrowsingIds.h"
#include "resources/ToolbarIds.h"
#include "windows/DocumentBarHost.h"
#include "windows/WindowList.h"

namespace {

// One picture button: up to two control ids that share it (a second id of 0 means none), the
// string id of its label, and the first of its picture cells.
struct BarButton {
    int ids[2];
    int label;
    int firstCell;
};

// Each button owns six cells of the button pictures.
constexpr BarButton kBarButtons[] = {
    {{10000, 0}, 21203, 20},     {{10001, 0}, 21204, 26},     {{10002, 0}, 21205, 32},
    {{10004, 10847}, 21206, 38}, {{10009, 10848}, 21207, 44}, {{10227, 10849}, 21208, 50},
    {{10032, 10831}, 21209, 56}, {{10056, 0}, 21210, 62},     {{10031, 10830}, 21211, 68},
    {{10072, 10832}, 21212, 74}, {{10059, 0}, 21213, 80},     {{10052, 0}, 21214, 86},
    {{10019, 0}, 21215, 92},     {{10018, 0}, 21216, 98},     {{10463, 0}, 21217, 104},
    {{10545, 0}, 21218, 110},    {{10143, 0}, 21235, 116},    {{10511, 0}, 21220, 122},
    {{10512, 0}, 21221, 128},    {{10515, 0}, 21222, 134},    {{10516, 0}, 21223, 140},
    {{10518, 0}, 21224, 146},    {{10519, 0}, 21225, 152},    {{10520, 0}, 21226, 158},
    {{10521, 0}, 21227, 164},    {{10606, 0}, 21228, 170},    {{10607, 0}, 21229, 176},
    {{10608, 0}, 21230, 182},    {{10609, 0}, 21231, 188},    {{10610, 0}, 21232, 194},
    {{10625, 0}, 21219, 200},    {{10834, 0}, 21301, 224},    {{10833, 0}, 21300, 230},
};

// Pictures of the status buttons (ids of the status images, 300 on).
constexpr int kLoadImagesPicture = 300;
constexpr int kShowImagesPicture = 302;
constexpr int kNoImagesPicture = 304;
constexpr int kProgressPicture = 0x132;
constexpr int kImagesPicture = 0x134;
constexpr int kDocumentModeOnPicture = 0x140;
constexpr int kDocumentModeOffPicture = 0x146;

// Copies the string-table text out of the small stack buffer into the returned string.
std::string Label(int id) {
    char text[12] = "";  // at most 11 characters
    LoadStringResource(static_cast<UINT>(id), text, sizeof text);
    return text;
}

}  // namespace

// Fills only what the panel kind uses; everything else keeps the StatisticsPanel defaults, and an
// unknown id returns them all.
StatisticsPanel StatisticsPanelFor(int controlId, const BarFigures& f) {
    StatisticsPanel panel;
    switch (controlId) {
        case IDC_BAR_PERCENT:
            panel.text = ProgressPanelText(f.bytesLoaded, f.contentLength);
            panel.iconId = kProgressPicture;
            // With a known length the bar shows a share, widened to 64 bits before the multiply by
            // 100 and capped at 100: 512 of 2048 bytes gives 25, and 3000 of 2048 gives 100. With
            // no length yet, the activity block moves instead; a negative byte count shows
            // neither.
            if (f.bytesLoaded >= 0 && f.contentLength > 0)
                panel.barPercent =
                    static_cast<int>(std::min<int64_t>(100, int64_t{f.bytesLoaded} * 100 / f.contentLength));
            else if (f.bytesLoaded >= 0)
                panel.activityStep = f.activityStep;
            break;
        case IDC_BAR_FIGURES:
            panel.text = CountsPanelText(f.imagesDone, f.imagesFound);
            panel.iconId = kImagesPicture;
            break;
        case IDC_BAR_SPEED:
            panel.text = SpeedPanelText(f.bytesLoaded, f.millisecondsLoading);
            break;
        case IDC_BAR_TIME:
            // A negative time leaves the panel blank.
            panel.text = f.secondsLoading >= 0 ? TimePanelText(f.secondsLoading) : std::string();
            break;
        case IDC_BAR_BYTES:
            // The bytes panel stays empty until a count is known, and then also shows the activity
            // step.
            if (f.bytesLoaded >= 0) {
                panel.text = ByteCountText(f.bytesLoaded);
                panel.activityStep = f.activityStep;
            }
            break;
        default:
            break;
    }
    return panel;
}

HFONT BarFont() {
    return UiFont();
}

// Searches the table in order, and the first entry holding the id wins. Either id of a pair gives
// the same result: 10847 finds label 21206 and cell 38, as 10004 does. The second id is only
// compared when non-zero, so control id 0 never matches an empty slot. The outputs are written
// only on success.
bool BarButtonPicture(int controlId, int* labelId, int* firstCell) {
    for (const BarButton& b : kBarButtons) {
        if (controlId == b.ids[0] || (b.ids[1] && controlId == b.ids[1])) {
            *labelId = b.label;
            *firstCell = b.firstCell;
            return true;
        }
    }
    return false;
}

// Each part is zero-padded to two digits, so the text is eight characters and fits the 16-byte
// buffer.
std::string ClockText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    wsprintfA(text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    return text;
}

// False for a null item and for any id not handled below; true once the id is recognised.
bool DrawBarItem(const DRAWITEMSTRUCT* item, const BarItemContext& context) {
    if (!item) return false;
    const int id = static_cast<int>(item->CtlID);
    int label = 0, cell = 0;
    // Buttons are tried before the fixed fields, and a button is drawn pressed only when a host
    // reports it pressed.
    if (BarButtonPicture(id, &label, &cell)) {
        const bool pressed = context.host && context.host->ButtonPressed(id);
        DrawOwnerButton(item, cell, Label(label).c_str(), pressed, context.smallButtons);
        return true;
    }
    // The figures are read once and shared by the statistics panels and the document-mode and
    // security buttons.
    const BarFigures figures = context.host ? context.host->Figures() : BarFigures();
    switch (id) {
        case IDC_BAR_PROGRESS_TEXT:
            DrawTextPanel(item, true, context.host ? context.host->FieldText(id).c_str() : "",
                          kPanelSingleLine);
            return true;
        case IDC_STATUS_FIELD: {
            // The status text is shown only in status-line mode with a window list; otherwise the
            // field is painted empty.
            const char* text = g_windowList && StatusLineMode() ? g_windowList->GetStatusText() : nullptr;
            DrawTextPanel(item, true, text ? text : "", kPanelSingleLine);
            return true;
        }
        case IDC_CLOCK_FIELD:
            DrawTextPanel(item, true, ClockText().c_str(), kPanelSingleLine | kPanelCentred);
            return true;
        case IDC_BAR_PERCENT:
        case IDC_BAR_FIGURES:
        case IDC_BAR_SPEED:
        case IDC_BAR_TIME:
        case IDC_BAR_BYTES:
            DrawStatisticsPanel(item, StatisticsPanelFor(id, figures));
            return true;
        case IDC_BAR_DOCUMENT_MODE:
            // Mode 0 gets the "on" picture with the load label; any other value gets the "off"
            // picture with the off label.
            if (figures.documentMode == 0)
                DrawOwnerButton(item, kDocumentModeOnPicture, Label(IDS_IMAGES_LOAD).c_str(), false,
                                context.smallButtons);
            else
                DrawOwnerButton(item, kDocumentModeOffPicture, Label(IDS_IMAGES_OFF).c_str(), false,
                                context.smallButtons);
            return true;
        case IDC_BAR_SECURITY:
            DrawSecurityPanel(item, figures.securityLevel, context.smallButtons);
            return true;
        case IDC_BAR_IMAGES:
            // Without a host the id still counts as drawn, though nothing is painted.
            if (context.host)
                DrawImageModeButton(item, context.host->ImagesOff(), context.host->ImagesRestricted(),
                                    context.smallButtons);
            return true;
        default:
            return false;
    }
}

// Off takes precedence over restricted: (true, true) gives the load label.
int ImageModeLabelId(bool imagesOff, bool imagesRestricted) {
    if (imagesOff) return IDS_IMAGES_LOAD;
    return imagesRestricted ? IDS_IMAGES_SHOW : IDS_IMAGES_OFF;
}

// Picture and label follow the same three cases in the same order, so they always agree; the
// button is never drawn pressed.
void DrawImageModeButton(const DRAWITEMSTRUCT* item, bool imagesOff, bool imagesRestricted, bool small) {
    const int picture = imagesOff          ? kLoadImagesPicture
                        : imagesRestricted ? kShowImagesPicture
                                           : kNoImagesPicture;
    DrawOwnerButton(item, picture, Label(ImageModeLabelId(imagesOff, imagesRestricted)).c_str(), false,
                    small);
}
