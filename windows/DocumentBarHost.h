// What a document window's bars ask of the window they belong to. The
// document window implements it; the bars never reach the window list or the
// loading code themselves.
#pragma once
#include <cstdint>
#include <string>

// What the statistics panels and status buttons of a window's bottom bar
// show.
struct BarFigures {
    int32_t bytesLoaded = -1;     // -1 before loading starts
    int32_t contentLength = -1;   // -1 or 0 when unknown
    int64_t secondsLoading = -1;  // since the load started; -1 when none runs
    int64_t millisecondsLoading = -1;  // the same, finer, for the speed
    int activityStep = -1;        // 0-9, the block that shows incoming data
    int imagesDone = 0, imagesFound = 0;
    int securityLevel = 0;
    int documentMode = 0;
};

class DocumentBarHost {
public:
    virtual ~DocumentBarHost() = default;

    // 0 no bar, 1 group list, 2 article list, 3 article, 4 no news bar.
    virtual int BarMode() const = 0;
    virtual int Scale() const = 0;
    virtual void SetScale(int scale) = 0;
    // Images are off (none shown) or restricted (shown once asked for).
    virtual bool ImagesOff() const = 0;
    virtual bool ImagesRestricted() const = 0;
    // The text of a progress field of the bottom bar (by control id).
    virtual std::string FieldText(int controlId) const = 0;
    virtual BarFigures Figures() const { return BarFigures(); }
    // Whether a toggle button of the bars shows pressed.
    virtual bool ButtonPressed(int controlId) const { return false; }

    virtual void StopLoading() = 0;
    virtual void CycleImageMode() = 0;
    virtual void ToggleDocumentMode() = 0;
    // Enter in the address field with a typed text; a history entry chosen
    // from its list (1 the oldest).
    virtual void OpenTypedAddress(const std::string& text) = 0;
    virtual void ShowHistoryEntry(int index) = 0;
    // A button, the sorting list or the filter field of the news bar.
    virtual void NewsBarCommand(int controlId, int notification) = 0;
    // A bar changed its height: the window places its bars and view again.
    virtual void LayoutBars() = 0;
};
