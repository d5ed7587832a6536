/*
 * Handles the end of a client-pull delay for a view. It finds the page that asked, either the top
 * document or one of its frames. It then reloads the window or opens the refresh address there,
 * with the asking page as referrer.
 */
#include "windows/ClientPull.h"

#include "documents/Document.h"
#include "net/UrlRecord.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/WindowCommands.h"
#include "windows/WindowList.h"

namespace {

bool SameUrl(const UrlHandle& a, const UrlHandle& b) {
    return !a.IsEmpty() && !b.IsEmpty() && (a.Record() == b.Record() || a->GetId(true) == b->GetId(true));
}

}  // namespace

void OnClientPull(HWND view, uint32_t urlId, int32_t frameId) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    Document* top = w ? w->CurrentDocument() : nullptr;
    if (!top) return;
    // A link or typed address the window is loading instead.
    if (!SameUrl(w->CurrentUrl(), top->GetUrl()) && !(frameId >= 0 && top->HasFrames())) return;
    Document* page = frameId < 0 ? top : top->FindDocumentByFrameId(frameId);
    const UrlHandle url = page ? page->GetClientPullUrl(urlId) : UrlHandle();
    if (url.IsEmpty()) return;
    const bool again = SameUrl(url, page->GetUrl());
    // When the top page refreshes to itself, a plain window reload is enough.
    if (again && page == top) {
        (void)ReloadWindow(view);
        return;
    }
    // The frame's own page again comes from the server, not the cache.
    if (again) w->reloadRequested = true;
    // The referrer is read before the running load is stopped, so the new address replaces that
    // load.
    const UrlHandle referrer = page->GetUrl();
    (void)StopWindowLoad(view, true);
    (void)OpenUrlInWindow(view, url, nullptr, !again, 0, referrer, frameId < 0 ? -1 : frameId);
}
