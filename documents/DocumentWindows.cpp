/*
 * Keeps the window layer's services behind one global pointer and answers a default-constructed
 * instance while none is installed. It also plays or stops media that is shown as a document on a
 * screen device. The base class's media methods forward to those two functions.
 */
#include "documents/DocumentWindows.h"

#include "layout/InlineMedia.h"
#include "layout/ScreenDevice.h"

namespace {

DocumentWindowServices g_neutral;
DocumentWindowServices* g_services = nullptr;

}  // namespace

void SetDocumentWindowServices(DocumentWindowServices* services) {
    g_services = services;
}

DocumentWindowServices& WindowServices() {
    // A null pointer, set at start-up or passed again to SetDocumentWindowServices, falls back to
    // the neutral instance, so callers never see null.
    return g_services ? *g_services : g_neutral;
}

bool DocumentWindowServices::PlayInlineMedia(PaintDevice& device, const RECT& rect, int contentKind,
                                             const char* path) {
    return PlayDocumentMedia(device, rect, contentKind, path);
}

void DocumentWindowServices::StopInlineMedia(PaintDevice& device) { StopDocumentMedia(device); }

bool PlayDocumentMedia(PaintDevice& device, const RECT& rect, int contentKind, const char* path) {
    auto* screen = dynamic_cast<ScreenDevice*>(&device);
    HWND window = static_cast<HWND>(device.Window());
    bool played = false;
    // Several cases leave played false and so show the error: a device that is not a screen, a
    // null path, or any kind other than 7, 8, 9 and 14.
    if (screen && path) {
        switch (contentKind) {
            case 7: played = screen->PlaySoundFile(path, 1); break;
            case 8: played = screen->PlayMidiFile(path, 1); break;
            case 9: case 14:
                // A video that cannot play has said so itself.
                return screen->OpenVideo(path, contentKind, rect.left, rect.top, rect.right - rect.left,
                                         rect.bottom - rect.top, 1);
            default: break;
        }
    }
    if (!played) ShowMediaPlayError(window);
    return played;
}

void StopDocumentMedia(PaintDevice& device) {
    if (auto* screen = dynamic_cast<ScreenDevice*>(&device)) screen->CloseAllMedia();
}
