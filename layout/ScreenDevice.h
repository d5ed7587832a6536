// The screen device: PaintDevice on a window's device context through GDI.
// It gets the window's DC once when attached and keeps it (view windows
// have their own DCs), and draws in layout units, which the window's
// mapping turns into pixels by its scale.
#pragma once
#include <windows.h>

#include <mmsystem.h>

#include <vector>

#include "layout/PaintDevice.h"

// The part of a window drawn in layout units that a WM_PAINT asks for, in
// whole units: the paint DC's clip box, which is in the DC's logical units
// (the paint rectangle of an own DC with a zoom may come in either), and,
// zoomed, a unit more on each side, so that no unit the update touches is
// left half painted (left and top not below 0).
RECT PaintUnits(HDC dc, int scale);

class ScreenDevice : public PaintDevice {
public:
    // window may be null: a device that measures on the screen and draws
    // nowhere.
    ScreenDevice(HWND window, bool sizedThroughParent);
    // A device on a DC that the caller owns (a memory DC); no window.
    explicit ScreenDevice(HDC dc);
    ~ScreenDevice() override;
    ScreenDevice(const ScreenDevice&) = delete;
    ScreenDevice& operator=(const ScreenDevice&) = delete;

    int GetScale() override;
    void FillBackground(const DeviceRect& rect) override;

    // Moves the device to another window (or none).
    void AttachWindow(HWND window);
    HDC Dc() const { return dc_; }
    HWND WindowHandle() const { return static_cast<HWND>(Window()); }
    // A hidden child window of class "PLUGINWND" at the place, or null.
    HWND CreatePluginWindow(int32_t x, int32_t y, int32_t w, int32_t h);
    // Inline media (MCI), played from local files, playCount times (255:
    // for ever); true when the play started. A sound that cannot play
    // leaves nothing open and says nothing; a video shows message 20101.
    bool PlaySoundFile(const char* fileName, int playCount);
    // Only through the MIDI mapper: a sequencer routed to one port is not used.
    bool PlayMidiFile(const char* fileName, int playCount);
    // Content kind 9 (AVI) or 14 (MPEG) in a child window at the place.
    bool OpenVideo(const char* fileName, int contentKind, int32_t x, int32_t y, int32_t w, int32_t h,
                   int playCount);
    void AddMediaEntry(HWND window, MCIDEVICEID device, int playCount);
    // MM_MCINOTIFY of the device window.
    void OnMediaNotify(MCIDEVICEID device, WPARAM code);
    // Closes every device and video window of the device.
    void CloseAllMedia();
    size_t MediaCount() const { return media_.size(); }
    bool PlayBackgroundSound(int contentKind, const char* path, int loop) override;
    bool PlayInlineVideo(int32_t x, int32_t y, int32_t w, int32_t h, int contentKind, const char* path,
                         int loop) override;

    // The font of form controls of kind 0-3, scaled; counted.
    HFONT AcquireControlFont(int index);
    void ReleaseControlFont(int index);

protected:
    void DeviceSelectFont(const LogFont& font) override;
    int32_t DeviceTextExtent(const char* text, int length) override;
    void DeviceTextOut(int32_t x, int32_t y, const char* text, int length) override;
    int32_t DeviceTabbedExtent(const char* text, int length) override;
    void DeviceTabbedOut(int32_t x, int32_t y, const char* text, int length) override;
    void DeviceClippedOut(int32_t x, int32_t y, const char* text, int length,
                          const DeviceRect& clip) override;
    int32_t DeviceTextInRect(const DeviceRect& rect, const char* text, int length, bool draw) override;
    void DeviceGetMetrics(DeviceTextMetrics& out) override;
    void DeviceSetTextColor(DeviceColor color) override;
    DeviceColor DeviceTextColor() override;
    int DeviceSetCharacterExtra(int extra) override;
    void DevicePolyline(const int32_t* xy, int points, DeviceColor color, int penStyle) override;
    int DeviceDrawImage(Image& image, const ImagePlacement& placement, DeviceColor background) override;
    void DeviceFillRect(const DeviceRect& rect, DeviceColor color) override;
    void DeviceExcludeClip(const DeviceRect& rect) override;
    void DeviceRestoreClip() override;
    void DeviceEllipse(const DeviceRect& rect, bool filled) override;
    void DeviceInvertRect(const DeviceRect& rect) override;
    void DeviceInvalidate(const DeviceRect& pixels, bool updateNow) override;
    void DeviceClientSize(int32_t& width, int32_t& height) override;
    void DeviceOuterSize(int32_t& width, int32_t& height) override;
    int DeviceDpi(bool horizontal) override;

private:
    struct MediaEntry {
        HWND window;  // a video's, null for sound
        MCIDEVICEID device;
        int playCount;
    };
    MCIDEVICEID OpenMediaDevice(const char* type, const char* fileName);
    bool PlayMedia(MCIDEVICEID device, bool fromStart);
    void Attach(HWND window);
    void Detach();

    HDC dc_ = nullptr;
    bool ownsDc_ = false;   // got with GetDC, released with the device
    HFONT font_ = nullptr;  // the font the device made and selected
    HFONT controlFonts_[4] = {};
    int controlFontUses_[4] = {};
    HGDIOBJ savedClip_ = nullptr;  // the clip before ExcludeFromClip, while one is in force
    bool hadClip_ = false;
    std::vector<MediaEntry> media_;
};
