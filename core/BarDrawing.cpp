/*
 * Paints the bars' owner-drawn buttons and panels, taking fonts, brushes and colours from
 * g_preferences and falling back to system colours and stock objects when there are no preferences
 * or they give none. Each Draw function first checks through Drawing that the item asks for a full
 * or selection redraw. It then fills the rectangle, draws a one-pixel bevel, and adds the picture
 * or text. Button pictures come from Preferences::GetButtonBitmap by the id in the low 12 bits of
 * the flags, and are drawn transparent on the colour of their pixel (1, 1). g_hover, set through
 * SetHoverControl, is the only state kept between calls, and it decides the hot background of
 * DrawOwnerButton.
 */
#include "core/BarDrawing.h"

#include <algorithm>

#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "core/StartupSettings.h"

namespace {

// Changed only through SetHoverControl, which repaints both the old and the new window so that
// each redraws with or without its hot background.
HWND g_hover = nullptr;

// The raster operation that paints the brush where the source is black and
// keeps the destination where it is white.
constexpr DWORD kBrushThroughMask = 0x00B8074A;

// A monochrome mask of the picture: white where it has its key colour.
HBITMAP MakeMask(HDC pictureDc, int width, int height, COLORREF key) {
    // Returns null, with nothing left allocated, when either the bitmap or the DC cannot be made;
    // the disabled picture is then simply not drawn.
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HDC maskDc = CreateCompatibleDC(pictureDc);
    if (!mask || !maskDc) {
        if (mask) DeleteObject(mask);
        if (maskDc) DeleteDC(maskDc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(maskDc, mask);
    // A colour-to-monochrome BitBlt turns every pixel equal to the source DC's background colour
    // white and all others black, so the background is set to the key just for this copy and
    // restored right after.
    COLORREF oldBack = SetBkColor(pictureDc, key);
    BitBlt(maskDc, 0, 0, width, height, pictureDc, 0, 0, SRCCOPY);
    SetBkColor(pictureDc, oldBack);
    SelectObject(maskDc, old);
    DeleteDC(maskDc);
    return mask;
}

// The picture's shape in the brush's colour at x, y.
void PaintShape(HDC dc, int x, int y, int width, int height, HBITMAP mask, COLORREF colour) {
    HDC maskDc = CreateCompatibleDC(dc);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // With text black and background white, the mask's black pixels (the shape) take the brush and
    // its white ones (the key colour) leave the destination alone; every selected object and
    // colour is put back before the brush and DC are deleted.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, width, height, maskDc, 0, 0, kBrushThroughMask);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
    SelectObject(maskDc, oldMask);
    DeleteObject(brush);
    DeleteDC(maskDc);
}

// Raised draws white top and left edges with black right and bottom edges; sunken swaps the pens.
// The right and bottom lines sit on right - 1 and bottom - 1 because RECT edges are exclusive.
void DrawBevel(HDC dc, const RECT& r, bool sunken) {
    HPEN light = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, sunken ? dark : light);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, sunken ? light : dark);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

// A null item and focus-only notifications are ignored, so a change of focus alone never repaints
// these items.
bool Drawing(const DRAWITEMSTRUCT* item) {
    return item && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT));
}

}  // namespace

// Id 0, a missing preferences object or a missing picture all yield (0, 0), which callers take as
// having no picture.
SIZE ButtonBitmapSize(int id) {
    HBITMAP picture = g_preferences && id ? g_preferences->GetButtonBitmap(id) : nullptr;
    BITMAP info{};
    if (!picture || !GetObjectA(picture, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

int DrawButtonBitmap(HDC dc, int x, int y, unsigned flags) {
    // Only the low 12 bits name the picture, and the flags sit above them: picture 0x123 drawn
    // disabled is passed as 0x8123.
    const int id = static_cast<int>(flags & 0xFFF);
    HBITMAP picture = g_preferences && id ? g_preferences->GetButtonBitmap(id) : nullptr;
    BITMAP info{};
    if (!dc || !picture || !GetObjectA(picture, sizeof info, &info)) return 0;
    const int w = info.bmWidth, h = info.bmHeight;
    HDC pictureDc = CreateCompatibleDC(dc);
    if (!pictureDc) return 0;
    HGDIOBJ old = SelectObject(pictureDc, picture);
    // std::min keeps the sampled pixel inside pictures one pixel wide or high, so a 1-by-16
    // picture samples (0, 1).
    const COLORREF key = GetPixel(pictureDc, std::min(1, w - 1), std::min(1, h - 1));
    if (flags & kPictureDisabled) {
        // Embossed: a light copy of the shape one pixel down and right, a
        // dark one over it.
        if (HBITMAP mask = MakeMask(pictureDc, w, h, key)) {
            // The highlight copy goes first so that the shadow copy covers all of it except its
            // one-pixel offset edge.
            PaintShape(dc, x + 1, y + 1, w, h, mask, GetSysColor(COLOR_3DHILIGHT));
            PaintShape(dc, x, y, w, h, mask, GetSysColor(COLOR_3DSHADOW));
            DeleteObject(mask);
        }
    } else {
        // Copies every pixel except those equal to key, unscaled because source and destination
        // sizes match.
        TransparentBlt(dc, x, y, w, h, pictureDc, 0, 0, w, h, key);
    }
    SelectObject(pictureDc, old);
    DeleteDC(pictureDc);
    return 1;
}

HFONT UiFont() {
    HFONT font = g_preferences ? g_preferences->GetUiFont() : nullptr;
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HBRUSH UiBackgroundBrush() {
    HBRUSH brush = g_preferences ? g_preferences->GetUiBackgroundBrush() : nullptr;
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

COLORREF UiTextColour(bool disabled) {
    if (!g_preferences) return GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    return disabled ? g_preferences->GetUiDisabledColor() : g_preferences->GetUiColor();
}

void DrawTextPanel(const DRAWITEMSTRUCT* item, bool sunken, const char* text, int style) {
    if (!Drawing(item)) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    FillRect(dc, &r, UiBackgroundBrush());
    DrawBevel(dc, r, sunken);
    if (!text || !*text) return;
    InflateRect(&r, -3, -3);
    HFONT font = UiFont(), made = nullptr;
    if (style & kPanelTallFont) {
        // A negative height asks for a character height in pixels, so a panel 26 pixels tall gets
        // a 20-pixel font; std::max keeps at least 1 for panels 6 pixels tall or less.
        made = CreateFontA(-std::max<int>(1, item->rcItem.bottom - item->rcItem.top - 6), 0, 0, 0, FW_NORMAL,
                           0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, nullptr);
        if (made) font = made;
    }
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, UiTextColour((item->itemState & ODS_DISABLED) != 0));
    UINT format = (style & kPanelSingleLine) ? 0x834 : 0x810;
    // kPanelCentred swaps DT_LEFT for DT_CENTER in whichever base format was chosen.
    if (style & kPanelCentred) format = (format & ~static_cast<UINT>(DT_LEFT)) | DT_CENTER;
    DrawTextA(dc, text, -1, &r, format);
    SelectObject(dc, old);
    // The tall font is made on each call and deleted only after the previous font is back in the
    // DC, since a selected font must not be deleted.
    if (made) DeleteObject(made);
}

void DrawBackgroundPanel(const DRAWITEMSTRUCT* item, bool sunken) {
    if (!Drawing(item)) return;
    const COLORREF colour = g_preferences ? g_preferences->GetBackgroundInUse() : GetSysColor(COLOR_WINDOW);
    HBRUSH fill = CreateSolidBrush(colour);
    // If the brush cannot be made, the user-interface background is used instead, so the panel is
    // never left unpainted.
    FillRect(item->hDC, &item->rcItem, fill ? fill : UiBackgroundBrush());
    if (fill) DeleteObject(fill);
    DrawBevel(item->hDC, item->rcItem, sunken);
}

void DrawColourButton(const DRAWITEMSTRUCT* item, const char* text, HFONT font, COLORREF colour,
                      bool useColour, COLORREF textColour) {
    if (!Drawing(item)) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    HBRUSH fill = useColour ? CreateSolidBrush(colour) : nullptr;
    FillRect(dc, &r, fill ? fill : UiBackgroundBrush());
    if (fill) DeleteObject(fill);
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    DrawBevel(dc, r, (item->itemState & ODS_SELECTED) != 0);
    if (!text || !*text) return;
    InflateRect(&r, -3, -3);
    HGDIOBJ old = SelectObject(dc, font ? font : UiFont());
    SetBkMode(dc, TRANSPARENT);
    // An explicit text colour applies only while the button is enabled; a disabled button always
    // takes the user-interface disabled colour.
    SetTextColor(dc, textColour != CLR_INVALID && !disabled ? textColour : UiTextColour(disabled));
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

void DrawStatusIcon(const DRAWITEMSTRUCT* item, int iconId, bool small) {
    if (!Drawing(item)) return;
    const int type = ToolbarType();
    // Big tool bars (types 3 and 4) keep the large picture at id + 1, so status icon 0x140 becomes
    // 0x141 unless small is set.
    if ((type == 3 || type == 4) && !small) ++iconId;
    const SIZE size = ButtonBitmapSize(iconId);
    // An item from 0 to 20 with a 16-pixel picture puts the picture's top at 2.
    const int top = (item->rcItem.top + item->rcItem.bottom - size.cy) / 2;
    DrawButtonBitmap(item->hDC, item->rcItem.left + 2, top, static_cast<unsigned>(iconId) | kPictureSingle);
}

void SetHoverControl(HWND control) {
    // Setting the same control again does nothing, so repeated mouse moves over one button cause
    // no repaints.
    if (control == g_hover) return;
    HWND old = g_hover;
    g_hover = control;
    if (old && IsWindow(old)) InvalidateRect(old, nullptr, FALSE);
    if (control && IsWindow(control)) InvalidateRect(control, nullptr, FALSE);
}

HWND HoverControl() {
    return g_hover;
}

void DrawOwnerButton(const DRAWITEMSTRUCT* item, int imageId, const char* text, bool pressed, bool small) {
    if (!Drawing(item)) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const bool sunken = pressed || (item->itemState & ODS_SELECTED);
    bool hot = false;
    // Hover alone is not enough: the cursor is also checked against the button's screen rectangle,
    // so a g_hover left over after the mouse has gone still draws the normal background.
    if (item->hwndItem && item->hwndItem == g_hover) {
        POINT p;
        RECT inside;
        GetCursorPos(&p);
        GetWindowRect(item->hwndItem, &inside);
        hot = PtInRect(&inside, p) != 0;
    }
    HBRUSH hotBrush = g_preferences ? g_preferences->GetButtonBackgroundBrush() : nullptr;
    FillRect(dc, &r, hot && hotBrush ? hotBrush : UiBackgroundBrush());
    DrawBevel(dc, r, sunken);
    const int shift = sunken ? 1 : 0;
    const bool label = !small && text && *text;
    const SIZE picture = ButtonBitmapSize(imageId);
    int textHeight = 0;
    HGDIOBJ old = SelectObject(dc, UiFont());
    if (label) {
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
        textHeight = extent.cy;
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The picture and the label under it, centred together.
    const int block = picture.cy + (label ? textHeight + 1 : 0);
    // With height 40, a 24-pixel picture and 14-pixel text, the block is 39 and (40 - 39) / 2 is
    // 0, raised to the 2-pixel minimum. The picture therefore starts 2 pixels below the top, or 3
    // when sunken.
    int top = r.top + std::max(2, (height - block) / 2) + shift;
    unsigned flags = static_cast<unsigned>(imageId) | kPictureSingle | (disabled ? kPictureDisabled : 0);
    if (picture.cx > 0) DrawButtonBitmap(dc, r.left + (width - picture.cx) / 2 + shift, top, flags);
    // Without a picture the text is drawn even on small buttons, centred vertically in the whole
    // button, so the button is never left blank.
    if (label || (picture.cx == 0 && text && *text)) {
        RECT t{r.left + 2 + shift, picture.cx > 0 ? top + picture.cy + 1 : r.top + shift, r.right - 2 + shift,
               r.bottom - 1 + shift};
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, UiTextColour(disabled));
        DrawTextA(dc, text, -1, &t,
                  DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | (picture.cx > 0 ? DT_TOP : DT_VCENTER));
    }
    SelectObject(dc, old);
}

void DrawSecurityPanel(const DRAWITEMSTRUCT* item, int level, bool small) {
    // Any level outside 0 to 3 counts as 0. The label is string 21401 + level and the picture
    // 0x138 + 2 * level, so level 2 uses string 21403 and picture 0x13C, or 0x13D as a big button.
    if (level == 10 || level < 0 || level > 3) level = 0;
    char text[16] = "";
    LoadStringResource(static_cast<UINT>(21401 + level), text, sizeof text);
    int image = 0x138 + 2 * level;
    const int type = ToolbarType();
    if ((type == 3 || type == 4) && !small) ++image;
    DrawOwnerButton(item, image, text, false, small);
}

int ProgressIconArea(bool small) {
    const int type = ToolbarType();
    // Types 0, 1 and 2, and small panels, get 20 pixels; every other type with big buttons gets
    // 40.
    return type != 0 && type != 1 && type != 2 && !small ? 40 : 20;
}

void DrawStatisticsPanel(const DRAWITEMSTRUCT* item, const StatisticsPanel& panel) {
    if (!Drawing(item)) return;
    // Called without text only for its background and bevel. The inside is then refilled, so a
    // shorter bar or a moved activity block leaves no trace of the last one.
    DrawTextPanel(item, true, nullptr, 0);
    HDC dc = item->hDC;
    RECT inside = item->rcItem;
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, UiBackgroundBrush());
    int iconArea = 0;
    if (panel.iconId) {
        const SIZE size = ButtonBitmapSize(panel.iconId);
        DrawButtonBitmap(dc, inside.left + 1, (inside.top + inside.bottom - size.cy) / 2,
                         static_cast<unsigned>(panel.iconId) | kPictureSingle);
        iconArea = ProgressIconArea(true);
    }
    RECT room{inside.left + iconArea, inside.top, inside.right, inside.bottom};
    const int width = room.right - room.left;
    HBRUSH progress = g_preferences ? g_preferences->GetProgressBrush() : nullptr;
    if (!progress) progress = GetSysColorBrush(COLOR_HIGHLIGHT);
    // A bar percentage takes precedence over the activity step. In a 200-pixel room, 45 percent
    // fills 90 pixels, and values above 100 are clamped to a full bar.
    if (panel.barPercent >= 0 && width > 0) {
        RECT bar{room.left, room.top, room.left + width * std::min(panel.barPercent, 100) / 100, room.bottom};
        FillRect(dc, &bar, progress);
    } else if (panel.activityStep >= 0 && width > 0) {
        // The step wraps modulo 10, so step 13 draws the fourth tenth, from 60 to 80 in a
        // 200-pixel room.
        const int step = panel.activityStep % 10;
        RECT block{room.left + width * step / 10, room.top, room.left + width * (step + 1) / 10, room.bottom};
        FillRect(dc, &block, progress);
    }
    if (panel.text.empty()) return;
    HGDIOBJ old = SelectObject(dc, UiFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, UiTextColour(false));
    DrawTextA(dc, panel.text.c_str(), -1, &room, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

int PlaceToolbarControl(HWND control, int* x, int y, int width, int height, int rowRight, bool show,
                        bool wrap) {
    // A null control still takes up its width, leaving a gap in the row.
    if (control) {
        SetWindowPos(control, nullptr, *x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (show && !IsWindowVisible(control)) ShowWindow(control, SW_SHOWNA);
    }
    *x += width;
    // The check is made for the next control. With x at 2, width 30 and rowRight 60, x becomes 32,
    // and 32 + 30 passes 60, so x returns to 2 and the answer is 1; the caller must move y to the
    // next row itself.
    if (wrap && *x + width > rowRight) {
        *x = 2;
        return 1;
    }
    return 0;
}
