// An output device that cuts its output into pages: the printer device and
// the plain-text devices. To the operations of the output-device interface
// it adds, after the last of them, the three paging operations, so that the
// page loop (PagePainting.h) pages through either without knowing which.
#pragma once
#include "layout/PaintDevice.h"

class PagedDevice : public PaintDevice {
public:
    using PaintDevice::PaintDevice;

    // Ends the current page so that the next one can start; 1 when it did.
    virtual int EndPage() = 0;
    // Whether the page is painted band by band through NextBand.
    virtual bool NeedsBanding() = 0;
    // Moves to the next band of the page and gives its rectangle in layout
    // units; false (and an empty rectangle) when the page has no more.
    virtual bool NextBand(DeviceRect& band) = 0;

    // A printed page's header (the title at the left, "Page n" at the
    // right; no label for a page number below 1) and footer (the address
    // and the time of printing). Devices that print no page furniture,
    // the plain-text ones, leave them out.
    virtual void PrintPageHeader(const char* title, int page) {}
    virtual void PrintPageFooter(const char* address, bool withDate) {}
};
