/*
 * Draws laid-out pages on a printer DC. Layout units are screen pixels at the owner screen's dpi,
 * mapped to printer pixels by an anisotropic mapping and offset by the margins, which each
 * constructor writes into the shared g_pageMargins. Most drawing primitives pass through to
 * PrinterGdi, a ScreenDevice on the same DC. Pages open lazily: EndPage marks the next page as
 * wanted, and EnsurePage starts it at the first band, header or footer. NextBand then yields one
 * whole-page band or the printer's own bands. Text widths come from per-font tables of 256 widths
 * measured once per font, except while the header and footer measure through the DC.
 */
#include "windows/PrinterDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/MessageBoxes.h"
#include "core/Preferences.h"
#include "layout/FontTable.h"
#include "layout/ScreenDevice.h"
#include "resources/PrintingIds.h"
#include "windows/Printing.h"

// Margins in layout units, rewritten by each PrinterDevice constructor and read by every origin,
// view-size and band calculation.
PageMargins g_pageMargins;

// The drawing primitives of the screen device, on the printer's DC.
class PrinterGdi : public ScreenDevice {
public:
    // The using-declarations below make ScreenDevice's primitives callable as public members, so
    // PrinterDevice can forward to them.
    explicit PrinterGdi(HDC dc) : ScreenDevice(dc) {}
    using ScreenDevice::DeviceClippedOut;
    using ScreenDevice::DeviceDrawImage;
    using ScreenDevice::DeviceEllipse;
    using ScreenDevice::DeviceExcludeClip;
    using ScreenDevice::DeviceFillRect;
    using ScreenDevice::DeviceGetMetrics;
    using ScreenDevice::DeviceInvertRect;
    using ScreenDevice::DevicePolyline;
    using ScreenDevice::DeviceRestoreClip;
    using ScreenDevice::DeviceSelectFont;
    using ScreenDevice::DeviceSetCharacterExtra;
    using ScreenDevice::DeviceSetTextColor;
    using ScreenDevice::DeviceTabbedExtent;
    using ScreenDevice::DeviceTabbedOut;
    using ScreenDevice::DeviceTextColor;
    using ScreenDevice::DeviceTextExtent;
    using ScreenDevice::DeviceTextInRect;
    using ScreenDevice::DeviceTextOut;
};

namespace {

// Zero means no fixed time, and PrintTime then reads the clock on each call.
std::time_t g_printTime = 0;

// The header's and footer's font height in layout units.
constexpr int kFurnitureHeight = 10;

// Keeps dpi values and extents at 1 or more, since they are later divided by and GetDeviceCaps can
// return 0.
int AtLeastOne(int v) {
    return v < 1 ? 1 : v;
}

// With no preferences object, the given default is used.
int Pref(PrefInt setting, int fallback) {
    return g_preferences ? g_preferences->Get(setting) : fallback;
}

}  // namespace

void PrinterDevice::SetPrintTime(std::time_t when) {
    g_printTime = when;
}

std::time_t PrinterDevice::PrintTime() {
    return g_printTime ? g_printTime : std::time(nullptr);
}

PrinterDevice::PrinterDevice(HDC printer, HWND owner, int scale)
    : PagedDevice(nullptr, false), dc_(printer), gdi_(std::make_unique<PrinterGdi>(printer)) {
    // scale is a percentage; anything below 1 means 100.
    if (scale < 1) scale = 100;
    HDC screen = GetDC(owner);
    if (screen) {
        screenDpiX_ = AtLeastOne(GetDeviceCaps(screen, LOGPIXELSX));
        screenDpiY_ = AtLeastOne(GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(owner, screen);
    }
    if (dc_) {
        colours_ = GetDeviceCaps(dc_, NUMCOLORS);
        pageWidth_ = GetDeviceCaps(dc_, HORZRES);
        pageHeight_ = GetDeviceCaps(dc_, VERTRES);
        // Window extent is screen dpi times 10, and viewport extent is printer dpi times scale /
        // 10. Example: screen 96, printer 600, scale 100 give 960 and 6000, so one layout unit is
        // 6.25 printer pixels and a screen inch prints as an inch.
        windowExtX_ = AtLeastOne(screenDpiX_ * 10);
        windowExtY_ = AtLeastOne(screenDpiY_ * 10);
        viewportExtX_ = AtLeastOne(GetDeviceCaps(dc_, LOGPIXELSX) * scale / 10);
        viewportExtY_ = AtLeastOne(GetDeviceCaps(dc_, LOGPIXELSY) * scale / 10);
    }
    // Hundredths of a centimetre to layout units (screen pixels).
    g_pageMargins.left = Pref(PrefInt::LeftMargin, 100) * screenDpiX_ * 100 / 254 / 100;
    // Example: the default 100 (1 cm) at 96 dpi gives 100 * 96 * 100 / 254 = 3779, then / 100 = 37
    // units, for each side alike.
    g_pageMargins.right = Pref(PrefInt::RightMargin, 100) * screenDpiX_ * 100 / 254 / 100;
    g_pageMargins.top = Pref(PrefInt::TopMargin, 100) * screenDpiY_ * 100 / 254 / 100;
    g_pageMargins.bottom = Pref(PrefInt::BottomMargin, 100) * screenDpiY_ * 100 / 254 / 100;
    printBackground_ = Pref(PrefInt::PrintBackground, 0) != 0;
    if (dc_) SetBkMode(dc_, TRANSPARENT);
    SetMapping();
}

PrinterDevice::~PrinterDevice() = default;

int32_t PrinterDevice::PageUnitsX(int pixels) const {
    // Turns printer pixels back into layout units by the inverse ratio in 64 bits and caps the
    // result at 32767. Example: 4800 * 960 / 6000 = 768.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{pixels} * windowExtX_ / viewportExtX_, 32767));
}

int32_t PrinterDevice::PageUnitsY(int pixels) const {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{pixels} * windowExtY_ / viewportExtY_, 32767));
}

int32_t PrinterDevice::GetViewWidth() {
    // The printable width inside the margins, never below 1, even when the margins exceed the
    // paper.
    return std::max<int32_t>(PageUnitsX(pageWidth_) - g_pageMargins.left - g_pageMargins.right, 1);
}

int32_t PrinterDevice::GetViewHeight() {
    return std::max<int32_t>(PageUnitsY(pageHeight_) - g_pageMargins.top - g_pageMargins.bottom, 1);
}

void PrinterDevice::SetMapping() {
    if (!dc_) return;
    // Reapplied at each new page and after each NEXTBAND, so drawing uses this mapping and the
    // current origin.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, windowExtX_, windowExtY_, nullptr);
    SetViewportExtEx(dc_, viewportExtX_, viewportExtY_, nullptr);
    SetBkMode(dc_, TRANSPARENT);
    UsePageOrigin(wholePage_);
}

void PrinterDevice::UsePageOrigin(bool wholePage) {
    wholePage_ = wholePage;
    if (!dc_) return;
    // Whole page puts the origin at the paper's corner, for header and footer. Otherwise the
    // origin shifts by the margins, so layout point 0,0 lands at the top-left margin.
    if (wholePage)
        SetWindowOrgEx(dc_, 0, 0, nullptr);
    else
        SetWindowOrgEx(dc_, -g_pageMargins.left, -g_pageMargins.top, nullptr);
}

void PrinterDevice::SetTextColor(DeviceColor color) {
    // Without the background the page's colours are left out too: text
    // prints in the printer's own colour.
    if (printBackground_) PaintDevice::SetTextColor(color);
}

int PrinterDevice::StartNewPage(bool keep) {
    if (!dc_) return 0;
    // EnsurePage passes keep only when no page is open; other callers end an open page first.
    if (!keep && pageOpen_) ::EndPage(dc_);
    pageOpen_ = false;
    pageWanted_ = false;
    // A failed StartPage sets pageFailed_, which stops EnsurePage from retrying until a
    // StartNewPage succeeds.
    if (::StartPage(dc_) <= 0) {
        pageFailed_ = true;
        // After the user's Cancel the spooler refuses on purpose.
        if (!PrintJobAborted() && g_messageBoxes) g_messageBoxes->ShowError(nullptr, IDS_PRINT_FAILED, nullptr, nullptr);
        return 0;
    }
    pageOpen_ = true;
    pageFailed_ = false;
    SetMapping();
    // Lets a non-banding printer yield its single band again on this page.
    bandGiven_ = false;
    return 1;
}

int PrinterDevice::EndPage() {
    if (!dc_ || !pageOpen_) return 0;
    pageOpen_ = false;
    // The next page is not started here. pageWanted_ lets EnsurePage start it only once something
    // is drawn, so the last EndPage leaves no blank page.
    pageWanted_ = true;
    return ::EndPage(dc_) > 0 ? 1 : 0;
}

bool PrinterDevice::EnsurePage() {
    if (pageOpen_) return true;
    // No page open and none wanted, as before the first StartNewPage or after EndDocument, means
    // nothing is drawn.
    if (!pageWanted_ || pageFailed_) return false;
    return StartNewPage(true) != 0;
}

bool PrinterDevice::EndDocument() {
    if (!dc_) return false;
    bool whole = true;
    // True only when both the last page and the document end succeed.
    if (pageOpen_) whole = ::EndPage(dc_) > 0;
    pageOpen_ = false;
    pageWanted_ = false;
    return ::EndDoc(dc_) > 0 && whole;
}

bool PrinterDevice::NeedsBanding() {
    return dc_ && (GetDeviceCaps(dc_, RASTERCAPS) & RC_BANDING) != 0;
}

bool PrinterDevice::NextBand(DeviceRect& band) {
    band = DeviceRect{};
    if (!EnsurePage()) return false;
    if (!NeedsBanding()) {
        // Without banding, the whole view is one band, given once per page; the second call ends
        // that page's band loop.
        if (bandGiven_) return false;
        bandGiven_ = true;
        band.right = GetViewWidth();
        band.bottom = GetViewHeight();
        return true;
    }
    RECT r = {};
    // NEXTBAND reports the band in printer pixels; an empty rectangle ends the page's bands.
    const int result = Escape(dc_, NEXTBAND, 0, nullptr, &r);
    SetMapping();
    if (result <= 0 || IsRectEmpty(&r)) return false;
    // Converted to layout units relative to the margin origin. Example: with a left margin of 37,
    // a band starting at printer x 0 starts at -37.
    band.left = PageUnitsX(r.left) - g_pageMargins.left;
    band.right = PageUnitsX(r.right) - g_pageMargins.left;
    band.top = PageUnitsY(r.top) - g_pageMargins.top;
    band.bottom = PageUnitsY(r.bottom) - g_pageMargins.top;
    return true;
}

// --- header and footer ---------------------------------------------------

bool PrinterDevice::UseFurnitureFont() {
    // Header and footer are drawn only while this preference is on (default 1); false makes both
    // callers return.
    if (!Pref(PrefInt::ShowPrinterHeader, 1)) return false;
    LogFont font;
    const LogFont* own = g_fontTable ? g_fontTable->ForElement(0).Font() : nullptr;
    if (own)
        font = *own;
    else
        SetLogFontFace(font, "Arial");
    // Underline and strike-out are cleared so the inherited element font's decoration does not
    // show in header and footer.
    font.underline = 0;
    font.strikeOut = 0;
    SetLogFont(font);
    SetFontHeight(kFurnitureHeight);
    ItalicOff();
    return true;
}

void PrinterDevice::DrawFitted(int32_t x, int32_t y, const char* text, int32_t width) {
    if (!text || !*text || width < 1) return;
    const int length = static_cast<int>(std::min<size_t>(std::strlen(text), kScratchSize - 4));
    if (GetTextExtent(text, length) <= width) {
        DrawText(x, y, text, length);
        return;
    }
    // The longest beginning that fits with the dots after it.
    std::string cut(text, static_cast<size_t>(length));
    // Tries shorter beginnings one character at a time, from length - 1 down to 0, where only
    // "..." remains. If even that is too wide, nothing is drawn.
    for (int keep = length - 1; keep >= 0; --keep) {
        cut.resize(static_cast<size_t>(keep));
        cut += "...";
        if (GetTextExtent(cut.c_str(), static_cast<int>(cut.size())) <= width) {
            DrawText(x, y, cut.c_str(), static_cast<int>(cut.size()));
            return;
        }
        cut.resize(static_cast<size_t>(keep));
    }
}

void PrinterDevice::PrintPageHeader(const char* title, int page) {
    if (!EnsurePage() || !UseFurnitureFont()) return;
    // While set, DeviceTextExtent and DeviceGetMetrics ask the DC itself rather than the width
    // tables.
    measureThroughDevice_ = true;
    UsePageOrigin(true);
    // 20 units are kept free on the right, and the page label is right-aligned at w.
    const int32_t w = PageUnitsX(pageWidth_) - 20;
    char label[64] = "";
    int32_t labelWidth = 0;
    if (page > 0) {
        char word[40] = "";
        // A resource word of 1 to 32 characters prefixes the number, such as "Page 3" if the word
        // reads "Page"; otherwise only "3" is printed.
        const int n = LoadStringResource(IDS_PRINT_PAGE, word, sizeof word);
        if (n >= 1 && n <= 32)
            std::snprintf(label, sizeof label, "%s %d", word, page);
        else
            std::snprintf(label, sizeof label, "%d", page);
        labelWidth = GetTextExtent(label, static_cast<int>(std::strlen(label)));
    }
    // A 20-unit gap separates the title from the label; a negative room is clamped to 0, and
    // DrawFitted then draws nothing.
    const int32_t room = page > 0 ? w - labelWidth - 20 : w;
    DrawFitted(0, 0, title, std::max<int32_t>(room, 0));
    if (page > 0) DrawText(w - labelWidth, 0, label, static_cast<int>(std::strlen(label)));
    // Restores the margin origin for the page body.
    UsePageOrigin(false);
    measureThroughDevice_ = false;
}

void PrinterDevice::PrintPageFooter(const char* address, bool withDate) {
    if (!EnsurePage() || !UseFurnitureFont()) return;
    measureThroughDevice_ = true;
    UsePageOrigin(true);
    const int32_t w = PageUnitsX(pageWidth_) - 20;
    const int32_t h = PageUnitsY(pageHeight_) - 20;
    // The footer line sits one line height above a point 20 units from the paper's bottom edge.
    const int32_t y = h - GetLineHeight();
    char date[64] = "";
    int32_t dateWidth = 0;
    if (withDate) {
        const std::time_t when = PrintTime();
        std::tm local{};
        // If localtime fails, the fields stay zero and print as zeros.
        if (const std::tm* t = std::localtime(&when)) local = *t;
        std::snprintf(date, sizeof date, "%02d:%02d:%02d %02d/%02d/%2d", local.tm_hour, local.tm_min, local.tm_sec,
                      local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
        dateWidth = GetTextExtent(date, static_cast<int>(std::strlen(date)));
    }
    const int32_t room = withDate ? w - dateWidth - 20 : w;
    DrawFitted(0, y, address, std::max<int32_t>(room, 0));
    if (withDate) DrawText(w - dateWidth, y, date, static_cast<int>(std::strlen(date)));
    UsePageOrigin(false);
    measureThroughDevice_ = false;
}

// --- primitives: the DC's, text measured from the width cache ---------------

void PrinterDevice::DeviceSelectFont(const LogFont& font) {
    gdi_->DeviceSelectFont(font);
    // current_ is cleared first, so a font whose widths can't be read measures through the DC.
    current_ = nullptr;
    for (const auto& table : widths_) {
        // Fonts are compared byte for byte, so LogFonts that differ in any byte get separate
        // tables.
        if (std::memcmp(&table->font, &font, sizeof font) == 0) {
            current_ = table.get();
            return;
        }
    }
    auto table = std::make_unique<WidthTable>();
    table->font = font;
    // When GetCharWidthA fails, the new table is freed on return and current_ stays null.
    if (!dc_ || !GetCharWidthA(dc_, 0, 255, table->widths)) return;  // measured through the DC
    gdi_->DeviceGetMetrics(table->metrics);
    current_ = table.get();
    widths_.push_back(std::move(table));
}

int32_t PrinterDevice::DeviceTextExtent(const char* text, int length) {
    if (measureThroughDevice_ || !current_) return gdi_->DeviceTextExtent(text, length);
    if (length < 1) return 0;
    int64_t sum = 0;
    // Sums cached widths plus the character extra for each character. Example: "ab" with widths 5
    // and 6 and extra 1 gives 5 + 6 + 2 = 13, capped at INT32_MAX.
    for (int i = 0; i < length; ++i) sum += current_->widths[static_cast<unsigned char>(text[i])];
    sum += int64_t{GetTextCharacterExtra()} * length;
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void PrinterDevice::DeviceGetMetrics(DeviceTextMetrics& out) {
    if (measureThroughDevice_ || !current_)
        gdi_->DeviceGetMetrics(out);
    else
        out = current_->metrics;
}

void PrinterDevice::DeviceTextOut(int32_t x, int32_t y, const char* text, int length) {
    gdi_->DeviceTextOut(x, y, text, length);
}

int32_t PrinterDevice::DeviceTabbedExtent(const char* text, int length) {
    return gdi_->DeviceTabbedExtent(text, length);
}

void PrinterDevice::DeviceTabbedOut(int32_t x, int32_t y, const char* text, int length) {
    gdi_->DeviceTabbedOut(x, y, text, length);
}

void PrinterDevice::DeviceClippedOut(int32_t x, int32_t y, const char* text, int length, const DeviceRect& clip) {
    gdi_->DeviceClippedOut(x, y, text, length, clip);
}

int32_t PrinterDevice::DeviceTextInRect(const DeviceRect& rect, const char* text, int length, bool draw) {
    return gdi_->DeviceTextInRect(rect, text, length, draw);
}

void PrinterDevice::DeviceSetTextColor(DeviceColor color) {
    gdi_->DeviceSetTextColor(color);
}

DeviceColor PrinterDevice::DeviceTextColor() {
    return gdi_->DeviceTextColor();
}

int PrinterDevice::DeviceSetCharacterExtra(int extra) {
    return gdi_->DeviceSetCharacterExtra(extra);
}

void PrinterDevice::DevicePolyline(const int32_t* xy, int points, DeviceColor color, int penStyle) {
    gdi_->DevicePolyline(xy, points, color, penStyle);
}

int PrinterDevice::DeviceDrawImage(Image& image, const ImagePlacement& placement, DeviceColor background) {
    return gdi_->DeviceDrawImage(image, placement, background);
}

void PrinterDevice::DeviceFillRect(const DeviceRect& rect, DeviceColor color) {
    gdi_->DeviceFillRect(rect, color);
}

void PrinterDevice::DeviceEllipse(const DeviceRect& rect, bool filled) {
    gdi_->DeviceEllipse(rect, filled);
}

void PrinterDevice::DeviceInvertRect(const DeviceRect& rect) {
    gdi_->DeviceInvertRect(rect);
}

// Reports the view inside the margins, the same size NextBand gives a non-banding page.
void PrinterDevice::DeviceClientSize(int32_t& width, int32_t& height) {
    width = GetViewWidth();
    height = GetViewHeight();
}

int PrinterDevice::DeviceDpi(bool horizontal) {
    // Layout units are screen pixels.
    return horizontal ? screenDpiX_ : screenDpiY_;
}

void PrinterDevice::DeviceExcludeClip(const DeviceRect& rect) {
    gdi_->DeviceExcludeClip(rect);
}

void PrinterDevice::DeviceRestoreClip() {
    gdi_->DeviceRestoreClip();
}
