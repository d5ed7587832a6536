// The screen device's inline media: sounds, MIDI and videos played through
// MCI, noted in the device's media list until their notification comes.
#include "layout/ScreenDevice.h"

#include <digitalv.h>

#include <algorithm>

#include "layout/InlineMedia.h"

namespace {

// Content kinds that choose the MCI device type; with any other kind PlayBackgroundSound and
// OpenVideo return false without opening anything.
constexpr int kKindWave = 7, kKindMidi = 8, kKindAvi = 9, kKindMpeg = 14;
// A play count of this value is never decremented in OnMediaNotify, so such media starts again
// after every successful end.
constexpr int kPlayForever = 255;

}  // namespace

// Returns the new device's id, or 0 when the name is null or empty or MCI_OPEN fails; every caller
// treats 0 as no device and opens nothing further.
MCIDEVICEID ScreenDevice::OpenMediaDevice(const char* type, const char* fileName) {
    if (!fileName || !*fileName) return 0;
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = type;
    open.lpstrElementName = fileName;
    if (SendMci(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) != 0) return 0;
    return open.wDeviceID;
}

// MCI_NOTIFY makes the end or interruption of play come back as MM_MCINOTIFY to OnMediaNotify. The
// parameters are zeroed, so MCI_FROM starts at position 0; without it play goes on from the
// current position, which for a device just opened is the start.
bool ScreenDevice::PlayMedia(MCIDEVICEID device, bool fromStart) {
    MCI_PLAY_PARMS play = {};
    // Devices of a window-less device report to the program's hidden window.
    HWND hears = WindowHandle() ? WindowHandle() : MciNotifyWindow();
    play.dwCallback = reinterpret_cast<DWORD_PTR>(hears);
    DWORD flags = MCI_NOTIFY | (fromStart ? MCI_FROM : 0);
    return SendMci(device, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play)) == 0;
}

bool ScreenDevice::PlaySoundFile(const char* fileName, int playCount) {
    MCIDEVICEID device = OpenMediaDevice("waveaudio", fileName);
    if (!device) return false;
    // Open, play, then list, in that order: a device that fails to play is closed at once, so no
    // device is left open without an entry.
    if (!PlayMedia(device, false)) {
        (void)SendMci(device, MCI_CLOSE, 0, 0);
        return false;
    }
    AddMediaEntry(nullptr, device, playCount);
    return true;
}

bool ScreenDevice::PlayMidiFile(const char* fileName, int playCount) {
    MCIDEVICEID device = OpenMediaDevice("sequencer", fileName);
    if (!device) return false;
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_SEQ_STATUS_PORT;
    // Plays only when the port query succeeds and reports a port at or above MCI_SEQ_MAPPER
    // (0xFFFF); otherwise the device is closed and false returned.
    const bool mapper = SendMci(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)) == 0 &&
                        status.dwReturn >= 0xFFFF;
    if (!mapper || !PlayMedia(device, false)) {
        (void)SendMci(device, MCI_CLOSE, 0, 0);
        return false;
    }
    AddMediaEntry(nullptr, device, playCount);
    return true;
}

bool ScreenDevice::OpenVideo(const char* fileName, int contentKind, int32_t x, int32_t y, int32_t w, int32_t h,
                             int playCount) {
    const char* type = contentKind == kKindAvi ? "AVIVideo" : contentKind == kKindMpeg ? "MpegVideo" : nullptr;
    HWND parent = WindowHandle();
    // A kind other than AVI or MPEG, a device that is not the screen, or one without a window
    // fails here, before any device opens and without a message.
    if (!type || IsNotScreen() || !parent) return false;
    MCIDEVICEID device = OpenMediaDevice(type, fileName);
    if (!device) {
        ShowMediaPlayError(parent);
        return false;
    }
    const int s = GetScale();
    // Positions come in layout units; the child window and the MCI destination rectangle are in
    // pixels, so at any scale but 100 all four values go through ToPixels.
    if (s != 100) {
        x = ToPixels(x, s);
        y = ToPixels(y, s);
        w = ToPixels(w, s);
        h = ToPixels(h, s);
    }
    HWND shown = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    MCI_DGV_WINDOW_PARMSA window = {};
    window.hWnd = shown;
    MCI_DGV_PUT_PARMS put = {};
    put.rc = {0, 0, w, h};
    // Each step runs only if the one before succeeded: the video is routed into the child window,
    // stretched over its whole client area from 0,0 to w,h, its palette realized, then played.
    bool ok = shown && SendMci(device, MCI_WINDOW, MCI_DGV_WINDOW_HWND, reinterpret_cast<DWORD_PTR>(&window)) == 0 &&
              SendMci(device, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT, reinterpret_cast<DWORD_PTR>(&put)) == 0 &&
              SendMci(device, MCI_REALIZE, MCI_DGV_REALIZE_BKGD, 0) == 0 && PlayMedia(device, false);
    // Any failure, including a failed CreateWindowExA, undoes the window and the device, so a
    // failed video leaves neither behind.
    if (!ok) {
        if (shown) DestroyWindow(shown);
        ShowMediaPlayError(parent);
        (void)SendMci(device, MCI_CLOSE, 0, 0);
        return false;
    }
    AddMediaEntry(shown, device, playCount);
    return true;
}

void ScreenDevice::AddMediaEntry(HWND window, MCIDEVICEID device, int playCount) {
    media_.push_back({window, device, playCount});
}

// Ignores unknown devices and any code but successful, superseded, aborted or failure. Example:
// with playCount 2, the first successful end drops it to 1 and replays from the start; the second
// drops it to 0, and the device is closed, its window destroyed and its entry removed. A count of
// 0 or below, a failed replay, or any of the three other codes also closes.
void ScreenDevice::OnMediaNotify(MCIDEVICEID device, WPARAM code) {
    auto it = std::find_if(media_.begin(), media_.end(), [device](const MediaEntry& e) { return e.device == device; });
    if (it == media_.end()) return;
    if (code == MCI_NOTIFY_SUCCESSFUL) {
        if (it->playCount != kPlayForever && it->playCount >= 1) --it->playCount;
        if (it->playCount > 0 && PlayMedia(device, true)) return;
    } else if (code != MCI_NOTIFY_SUPERSEDED && code != MCI_NOTIFY_ABORTED && code != MCI_NOTIFY_FAILURE) {
        return;
    }
    // A play that ended in any way leaves no device open behind it.
    (void)SendMci(device, MCI_CLOSE, 0, 0);
    if (it->window && IsWindow(it->window)) DestroyWindow(it->window);
    media_.erase(it);
    NotifyMediaEnded(WindowHandle());
}

void ScreenDevice::CloseAllMedia() {
    // The list empties at once: a device id the system gives again later
    // must not meet a stale entry.
    std::vector<MediaEntry> entries;
    entries.swap(media_);
    for (const MediaEntry& e : entries) {
        (void)SendMci(e.device, MCI_CLOSE, 0, 0);
        if (e.window && IsWindow(e.window)) DestroyWindow(e.window);
    }
}

// Sounds play without a window; the loop value becomes the play count.
bool ScreenDevice::PlayBackgroundSound(int contentKind, const char* path, int loop) {
    if (contentKind == kKindWave) return PlaySoundFile(path, loop);
    if (contentKind == kKindMidi) return PlayMidiFile(path, loop);
    return false;
}

bool ScreenDevice::PlayInlineVideo(int32_t x, int32_t y, int32_t w, int32_t h, int contentKind, const char* path,
                                   int loop) {
    return OpenVideo(path, contentKind, x, y, w, h, loop);
}
