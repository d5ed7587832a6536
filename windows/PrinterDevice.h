// The printer device: the output-device interface on a printer's DC, with
// paging. Layout units stay screen pixels at 100 %: the DC maps them to
// printer pixels (MM_ANISOTROPIC, printer dpi / screen dpi x scale / 100),
// and sets that mapping again after every StartPage and band, since a
// driver may reset it.
//
// The layout sees the page less its margins (the [PRINTER] margins of the
// preferences): GetViewWidth and GetViewHeight answer that area and the
// DC's origin is moved to its top left corner, while the header and footer
// are drawn on the whole page.
//
// Text is measured from a cache of character widths per font (keyed by the
// whole logical font), so that laying a page out does not ask the printer
// driver for every run; the header and footer measure through the DC.
#pragma once
#include <windows.h>

#include <ctime>
#include <memory>
#include <vector>

#include "layout/PagedDevice.h"

class PrinterGdi;

// The page margins in layout units, as the last printer device made them;
// the last two values belong to the page documents and are kept as they are.
struct PageMargins {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    int32_t spare1 = 0, spare2 = 0;
};
extern PageMargins g_pageMargins;

class PrinterDevice : public PagedDevice {
public:
    // The DC (the caller's, kept until the device goes) and the window whose
    // screen gives the layout's dots per inch; scale in percent.
    PrinterDevice(HDC printer, HWND owner, int scale);
    ~PrinterDevice() override;
    PrinterDevice(const PrinterDevice&) = delete;
    PrinterDevice& operator=(const PrinterDevice&) = delete;

    // --- the operations it answers itself ----------------------------------
    int32_t GetViewWidth() override;
    int32_t GetViewHeight() override;
    void SetTextColor(DeviceColor color) override;
    bool IsNotScreen() override { return true; }
    int GetScale() override { return 100; }

    // --- paging --------------------------------------------------------------
    // Ends the page; the next starts when something is drawn on it, so
    // that the last page leaves no empty one behind. 1 when it ended.
    int EndPage() override;
    bool NeedsBanding() override;
    bool NextBand(DeviceRect& band) override;
    void PrintPageHeader(const char* title, int page) override;
    void PrintPageFooter(const char* address, bool withDate) override;

    // Starts a page; unless keep is set the current one is ended first.
    // 0 (the user told, unless the job was cancelled) when the printer
    // refused it.
    int StartNewPage(bool keep);
    // Ends the page still open, if any, and the document; false when the
    // spooler did not take the document whole.
    bool EndDocument();
    // A page could not be started since the last StartNewPage.
    bool PageFailed() const { return pageFailed_; }
    HDC Dc() const { return dc_; }
    // The page's size in printer pixels.
    int PageWidthPixels() const { return pageWidth_; }
    int PageHeightPixels() const { return pageHeight_; }
    // How many fonts the width cache holds (each measured once).
    size_t CachedFonts() const { return widths_.size(); }

    // The time the footers give: the program's start, set at start-up.
    static void SetPrintTime(std::time_t when);
    static std::time_t PrintTime();

protected:
    void DeviceSelectFont(const LogFont& font) override;
    int32_t DeviceTextExtent(const char* text, int length) override;
    void DeviceTextOut(int32_t x, int32_t y, const char* text, int length) override;
    int32_t DeviceTabbedExtent(const char* text, int length) override;
    void DeviceTabbedOut(int32_t x, int32_t y, const char* text, int length) override;
    void DeviceClippedOut(int32_t x, int32_t y, const char* text, int length, const DeviceRect& clip) override;
    int32_t DeviceTextInRect(const DeviceRect& rect, const char* text, int length, bool draw) override;
    void DeviceGetMetrics(DeviceTextMetrics& out) override;
    void DeviceSetTextColor(DeviceColor color) override;
    DeviceColor DeviceTextColor() override;
    int DeviceSetCharacterExtra(int extra) override;
    void DevicePolyline(const int32_t* xy, int points, DeviceColor color, int penStyle) override;
    int DeviceDrawImage(Image& image, const ImagePlacement& placement, DeviceColor background) override;
    void DeviceFillRect(const DeviceRect& rect, DeviceColor color) override;
    void DeviceEllipse(const DeviceRect& rect, bool filled) override;
    void DeviceInvertRect(const DeviceRect& rect) override;
    void DeviceInvalidate(const DeviceRect&, bool) override {}
    void DeviceClientSize(int32_t& width, int32_t& height) override;
    void DeviceOuterSize(int32_t& width, int32_t& height) override { DeviceClientSize(width, height); }
    int DeviceDpi(bool horizontal) override;
    void DeviceExcludeClip(const DeviceRect& rect) override;
    void DeviceRestoreClip() override;

private:
    struct WidthTable {
        LogFont font;
        DeviceTextMetrics metrics;
        int widths[256];
    };

    void SetMapping();
    // Starts the page that an ended one left wanted.
    bool EnsurePage();
    // The DC's origin at the page's corner (furniture) or inside the margins.
    void UsePageOrigin(bool wholePage);
    // Draws text cut with "..." to the width (nothing for a width below 1).
    void DrawFitted(int32_t x, int32_t y, const char* text, int32_t width);
    // The header's and footer's font, made on the DC; false when headers
    // are off.
    bool UseFurnitureFont();
    int32_t PageUnitsX(int pixels) const;
    int32_t PageUnitsY(int pixels) const;

    HDC dc_;
    std::unique_ptr<PrinterGdi> gdi_;  // the drawing primitives on the DC
    int pageWidth_ = 0, pageHeight_ = 0;  // printer pixels
    int windowExtX_ = 960, windowExtY_ = 960;
    int viewportExtX_ = 960, viewportExtY_ = 960;
    int colours_ = 0;
    int screenDpiX_ = 96, screenDpiY_ = 96;
    bool printBackground_ = false;
    bool wholePage_ = false;
    bool bandGiven_ = false;
    bool pageOpen_ = false;     // StartPage without its EndPage
    bool pageWanted_ = false;   // a page ended: the next starts when drawn on
    bool pageFailed_ = false;  // a non-banding printer's one band of the page
    // Measure through the DC instead of the width cache (header and footer).
    bool measureThroughDevice_ = false;
    std::vector<std::unique_ptr<WidthTable>> widths_;
    const WidthTable* current_ = nullptr;
};
