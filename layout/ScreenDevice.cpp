/*
 * Draws on a Windows device context (DC), which is either taken from a window by Attach or handed
 * in by the caller, and forwards each device primitive to a GDI call. Most primitives do nothing
 * when there is no DC. One font made from a LogFont stays selected in the DC and is deleted when a
 * new one replaces it. Up to four control fonts are shared by use count. An exclusion clip is
 * saved on first use and given back by DeviceRestoreClip.
 */
#include "layout/ScreenDevice.h"

#include <cstring>

#include "layout/DisplayPaletteWin32.h"
#include "layout/FontTable.h"

// DeviceSelectFont and AcquireControlFont copy a LogFont byte for byte into a LOGFONTA, so the
// build stops here if the two sizes ever differ.
static_assert(sizeof(LOGFONTA) == sizeof(LogFont), "LogFont mirrors LOGFONTA");

namespace {
RECT ToRect(const DeviceRect& r) {
    RECT rect = {r.left, r.top, r.right, r.bottom};
    return rect;
}
}  // namespace

// Answers the DC's clip box, or an empty RECT when there is none or it is empty. At a scale other
// than 100 the box grows by one unit on each side, with left and top never going below 0: at 150,
// (0, 5, 100, 200) becomes (0, 4, 101, 201).
RECT PaintUnits(HDC dc, int scale) {
    RECT units = {};
    if (GetClipBox(dc, &units) == ERROR || IsRectEmpty(&units)) return RECT{};
    if (scale != 100) {
        if (units.left > 0) --units.left;
        if (units.top > 0) --units.top;
        ++units.right;
        ++units.bottom;
    }
    return units;
}

ScreenDevice::ScreenDevice(HWND window, bool sizedThroughParent) : PaintDevice(window, sizedThroughParent) {
    Attach(window);
}

ScreenDevice::ScreenDevice(HDC dc) : PaintDevice(nullptr, false), dc_(dc) {
    SetBkMode(dc_, TRANSPARENT);
}

// The control fonts are deleted whatever their use counts are.
ScreenDevice::~ScreenDevice() {
    CloseAllMedia();
    Detach();
    for (HFONT& font : controlFonts_) {
        if (font) DeleteObject(font);
        font = nullptr;
    }
}

// TRANSPARENT mode keeps text from filling its cell background over what is already painted.
void ScreenDevice::Attach(HWND window) {
    ownsDc_ = true;
    dc_ = GetDC(window);
    if (dc_) SetBkMode(dc_, TRANSPARENT);
}

void ScreenDevice::Detach() {
    if (dc_) {
        // Selecting the stock font takes font_ out of the DC so that it can be deleted; it is
        // deleted only when it was the font that was selected.
        HGDIOBJ replaced = SelectObject(dc_, GetStockObject(DEVICE_DEFAULT_FONT));
        if (font_ && replaced == font_) DeleteObject(font_);
    } else if (font_) {
        DeleteObject(font_);
    }
    font_ = nullptr;
    if (dc_ && ownsDc_) ReleaseDC(WindowHandle(), dc_);
    dc_ = nullptr;
    ownsDc_ = false;
}

// The order matters: media are closed and the old DC is released before the state is reset for the
// new window and its DC is taken.
void ScreenDevice::AttachWindow(HWND window) {
    CloseAllMedia();
    Detach();
    ResetState(window);
    Attach(window);
}

// The scale is a percentage: 100 without a window, otherwise the one looked up for the parent when
// the device is sized through its parent.
int ScreenDevice::GetScale() {
    HWND window = WindowHandle();
    if (!window) return 100;
    return LookupScale(SizedThroughParent() ? GetParent(window) : window);
}

void ScreenDevice::FillBackground(const DeviceRect& rect) {
    // The display palette is selected into the DC before the base class fills the rectangle.
    SelectDisplayPalette(dc_, true);
    PaintDevice::FillBackground(rect);
}

HWND ScreenDevice::CreatePluginWindow(int32_t x, int32_t y, int32_t w, int32_t h) {
    HWND parent = WindowHandle();
    if (!parent) return nullptr;
    HWND window = CreateWindowExA(0, "PLUGINWND", "", WS_CHILD, x, y, w, h, parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) return nullptr;
    HDC dc = GetDC(window);
    const int s = GetScale();
    SetBkMode(dc, TRANSPARENT);
    // The mapping has 100 logical units for every s device units, so a plugin draws at the page's
    // scale: at s = 150, 100 units cover 150 pixels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, s, s, nullptr);
    ReleaseDC(window, dc);
    return window;
}

HFONT ScreenDevice::AcquireControlFont(int index) {
    // Indices 0 to 3 only. A font is made on the first acquire from the font table's special font,
    // with its height scaled: lfHeight -16 at scale 125 becomes -20.
    if (index < 0 || index > 3) return nullptr;
    if (!controlFonts_[index] && g_fontTable) {
        const LogFont* font = g_fontTable->ForSpecial(index).Font();
        LOGFONTA logfont = {};
        if (font) std::memcpy(&logfont, font, sizeof logfont);
        const int s = GetScale();
        if (s != 100) logfont.lfHeight = logfont.lfHeight * s / 100;
        controlFonts_[index] = CreateFontIndirectA(&logfont);
    }
    // A use is counted even when the font could not be made and null is answered.
    ++controlFontUses_[index];
    return controlFonts_[index];
}

void ScreenDevice::ReleaseControlFont(int index) {
    if (index < 0 || index > 3) return;
    // The font is deleted when the count falls below 1, and the count is then set back to 0.
    if (--controlFontUses_[index] < 1 && controlFonts_[index]) {
        DeleteObject(controlFonts_[index]);
        controlFonts_[index] = nullptr;
        controlFontUses_[index] = 0;
    }
}

// --- primitives ------------------------------------------------------------------

void ScreenDevice::DeviceSelectFont(const LogFont& font) {
    if (!dc_) return;
    LOGFONTA logfont;
    std::memcpy(&logfont, &font, sizeof logfont);
    // The new font is made before anything changes: when that fails, the old font stays selected.
    HFONT made = CreateFontIndirectA(&logfont);
    if (!made) return;
    HGDIOBJ replaced = SelectObject(dc_, made);
    if (font_ && replaced == font_) DeleteObject(font_);
    font_ = made;
}

int32_t ScreenDevice::DeviceTextExtent(const char* text, int length) {
    SIZE size = {};
    if (!dc_ || !GetTextExtentPoint32A(dc_, text, length, &size)) return 0;
    return size.cx;
}

void ScreenDevice::DeviceTextOut(int32_t x, int32_t y, const char* text, int length) {
    if (dc_) TextOutA(dc_, x, y, text, length);
}

int32_t ScreenDevice::DeviceTabbedExtent(const char* text, int length) {
    // The low word of the result is the width. With no tab stops given, tabs expand to eight times
    // the average character width.
    return dc_ ? static_cast<int32_t>(LOWORD(::GetTabbedTextExtentA(dc_, text, length, 0, nullptr))) : 0;
}

void ScreenDevice::DeviceTabbedOut(int32_t x, int32_t y, const char* text, int length) {
    // Tab positions are measured from x, the text's own start.
    if (dc_) TabbedTextOutA(dc_, x, y, text, length, 0, nullptr, x);
}

void ScreenDevice::DeviceClippedOut(int32_t x, int32_t y, const char* text, int length,
                                    const DeviceRect& clip) {
    RECT rect = ToRect(clip);
    if (dc_) ExtTextOutA(dc_, x, y, ETO_CLIPPED, &rect, text, length, nullptr);
}

int32_t ScreenDevice::DeviceTextInRect(const DeviceRect& r, const char* text, int length, bool draw) {
    if (!dc_) return 0;
    RECT rect = ToRect(r);
    // Without draw, DT_CALCRECT only measures. Either way the answer is the height of the wrapped
    // text.
    UINT flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | (draw ? 0 : DT_CALCRECT);
    return ::DrawTextA(dc_, text, length, &rect, flags);
}

void ScreenDevice::DeviceGetMetrics(DeviceTextMetrics& out) {
    TEXTMETRICA tm = {};
    out = DeviceTextMetrics();
    if (!dc_ || !::GetTextMetricsA(dc_, &tm)) return;
    out.height = tm.tmHeight;
    out.ascent = tm.tmAscent;
    out.descent = tm.tmDescent;
    out.internalLeading = tm.tmInternalLeading;
    out.externalLeading = tm.tmExternalLeading;
    out.aveCharWidth = tm.tmAveCharWidth;
    out.maxCharWidth = tm.tmMaxCharWidth;
    out.weight = tm.tmWeight;
    out.overhang = tm.tmOverhang;
}

void ScreenDevice::DeviceSetTextColor(DeviceColor color) {
    if (dc_) ::SetTextColor(dc_, color);
}

DeviceColor ScreenDevice::DeviceTextColor() {
    return dc_ ? ::GetTextColor(dc_) : 0;
}

int ScreenDevice::DeviceSetCharacterExtra(int extra) {
    return dc_ ? ::SetTextCharacterExtra(dc_, extra) : 0;
}

int ScreenDevice::DeviceDrawImage(Image& image, const ImagePlacement& placement, DeviceColor background) {
    return image.Draw(dc_, background, placement);
}

void ScreenDevice::DevicePolyline(const int32_t* xy, int points, DeviceColor color, int penStyle) {
    if (!dc_ || points < 2) return;
    HPEN pen = CreatePen(penStyle, 1, color);
    HGDIOBJ old = SelectObject(dc_, pen);
    MoveToEx(dc_, xy[0], xy[1], nullptr);
    for (int i = 1; i < points; ++i) LineTo(dc_, xy[2 * i], xy[2 * i + 1]);
    SelectObject(dc_, old);
    DeleteObject(pen);
}

void ScreenDevice::DeviceFillRect(const DeviceRect& r, DeviceColor color) {
    if (!dc_) return;
    RECT rect = ToRect(r);
    // Light grey uses the stock brush, which must not be deleted. Every other colour gets a brush
    // made and deleted here.
    if (color == 0x00C0C0C0) {
        FillRect(dc_, &rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return;
    }
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc_, &rect, brush);
    DeleteObject(brush);
}

void ScreenDevice::DeviceExcludeClip(const DeviceRect& r) {
    if (!dc_) return;
    // The clip there was (a paint's update region, or none) comes back whole
    // with RestoreClip.
    if (!savedClip_) {
        savedClip_ = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn answers 1 when the DC has a clip region. It answers 0 when there is none, and
        // RestoreClip then removes the clip altogether.
        hadClip_ = savedClip_ && GetClipRgn(dc_, static_cast<HRGN>(savedClip_)) == 1;
    }
    // Further exclusions pile up on the clip until RestoreClip.
    ExcludeClipRect(dc_, r.left, r.top, r.right, r.bottom);
}

void ScreenDevice::DeviceRestoreClip() {
    if (!savedClip_) return;
    if (dc_) SelectClipRgn(dc_, hadClip_ ? static_cast<HRGN>(savedClip_) : nullptr);
    DeleteObject(savedClip_);
    savedClip_ = nullptr;
    hadClip_ = false;
}

void ScreenDevice::DeviceEllipse(const DeviceRect& r, bool filled) {
    if (!dc_) return;
    // The outline, and the fill when filled, use the current text colour. An unfilled ellipse uses
    // the null brush, so its inside is left as it is.
    const COLORREF color = ::GetTextColor(dc_);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = filled ? CreateSolidBrush(color) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HGDIOBJ oldBrush = SelectObject(dc_, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    Ellipse(dc_, r.left, r.top, r.right, r.bottom);
    SelectObject(dc_, oldBrush);
    SelectObject(dc_, oldPen);
    if (brush) DeleteObject(brush);
    DeleteObject(pen);
}

void ScreenDevice::DeviceInvertRect(const DeviceRect& r) {
    RECT rect = ToRect(r);
    if (dc_) InvertRect(dc_, &rect);
}

void ScreenDevice::DeviceInvalidate(const DeviceRect& pixels, bool updateNow) {
    HWND window = WindowHandle();
    if (!window) return;
    RECT rect = ToRect(pixels);
    // FALSE: the background is not erased before the repaint.
    InvalidateRect(window, &rect, FALSE);
    if (updateNow) UpdateWindow(window);
}

void ScreenDevice::DeviceClientSize(int32_t& width, int32_t& height) {
    RECT rect = {};
    if (WindowHandle()) GetClientRect(WindowHandle(), &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

void ScreenDevice::DeviceOuterSize(int32_t& width, int32_t& height) {
    RECT rect = {};
    if (WindowHandle()) GetWindowRect(WindowHandle(), &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

int ScreenDevice::DeviceDpi(bool horizontal) {
    if (dc_) return GetDeviceCaps(dc_, horizontal ? LOGPIXELSX : LOGPIXELSY);
    // Without a DC, the screen's resolution is answered.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, horizontal ? LOGPIXELSX : LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}
