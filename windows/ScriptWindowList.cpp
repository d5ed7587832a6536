/*
 * Answers the script host's window questions by window number, looking each number up in the
 * global window list and answering null, empty text or 0 when the list or the window is missing.
 * What a script asks a window to open is stored in a map keyed by window number. It is carried out
 * only when the window's handler delivers kMsgOpenScriptTarget back to OpenScriptTarget, which
 * posts itself again later while a script of that window still runs. History moves are posted to
 * the view with a tag that MoveInHistoryForScript checks. Install chooses the services object, the
 * plain instance for null, and Remove clears both it and the pending opens.
 */
#include "windows/ScriptWindowList.h"

#include <cstring>
#include <map>
#include <string>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "documents/ScriptHost.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"
#include "windows/Navigation.h"
#include "windows/OpenUrl.h"
#include "windows/WindowList.h"

namespace {

// Only posts of this file carry it: other senders use the number too.
constexpr LPARAM kHistoryMoveTag = 0x53484D21;
// A target met while a script of its window still runs waits this long.
constexpr uint32_t kBusyRetryMs = 50;

// What a script asked a window to open, until the window's message comes.
struct PendingOpen {
    UrlHandle url;
    int32_t frameId = -1;
    UrlHandle origin;
};
// One pending open per window number: a second OpenUrl before the message arrives replaces the
// first, and the earlier message then fails the URL id check in OpenScriptTarget and is ignored.
std::map<int, PendingOpen> pending;

DocumentWindow* WindowOf(int number) {
    return g_windowList ? g_windowList->FindByNumber(number) : nullptr;
}

bool ScriptRunsFor(int number) {
    ScriptHost* host = ScriptHost::Instance();
    return host && host->IsRunningForWindow(number);
}

}  // namespace

// Walks up from the view through its parents until one is a document window, so a frame's child
// window reports its top window's number; 0 when none matches or there is no window list.
int ScriptWindowList::WindowNumber(HWND view) {
    // A frame's document reports through its own window, a child of the view.
    for (HWND w = view; w && g_windowList; w = GetParent(w)) {
        if (DocumentWindow* window = g_windowList->FindWindowById(w)) return window->Number();
    }
    return 0;
}

Document* ScriptWindowList::CurrentDocument(int number) {
    DocumentWindow* w = WindowOf(number);
    return w ? w->CurrentDocument() : nullptr;
}

HWND ScriptWindowList::BoxOwner(int number) {
    DocumentWindow* w = WindowOf(number);
    return w ? w->ViewWindow() : nullptr;
}

const char* ScriptWindowList::GetName(int number) {
    DocumentWindow* w = WindowOf(number);
    return w ? w->Name().c_str() : "";
}

void ScriptWindowList::SetName(int number, const char* name) {
    if (DocumentWindow* w = WindowOf(number)) w->SetName(name);
}

// Only the active window's status text changes; a script of a background window sets nothing.
void ScriptWindowList::SetStatusText(int number, const char* text) {
    DocumentWindow* w = WindowOf(number);
    if (w && g_windowList->GetActiveWindow() == w->ViewWindow())
        g_windowList->SetStatusText(w->ViewWindow(), text);
}

void ScriptWindowList::OpenUrl(int number, int32_t frameId, const UrlHandle& url, const UrlHandle& origin) {
    DocumentWindow* w = WindowOf(number);
    if (!w || url.IsEmpty() || !w->Handler()) return;
    pending[number] = PendingOpen{url, frameId, origin};
    // The URL's id and the frame travel in the message so that OpenScriptTarget can tell whether
    // this is still the pending request; a frame id of -1 goes as its unsigned form.
    w->Handler()->Post(kMsgOpenScriptTarget, url->GetId(), static_cast<uint32_t>(frameId));
}

void ScriptWindowList::SetLinkText(const char* text) {
    if (g_windowList) g_windowList->SetLinkText(text);
}

int ScriptWindowList::OpenNamedWindow(const char* name, int opener) {
    if (!g_windowList) return 0;
    DocumentWindow* from = WindowOf(opener);
    // Without preferences, or with NewWindow off, the opener's view is the fallback window;
    // otherwise FindOrOpenNamedWindow gets null as its fallback.
    const bool reuse = !g_preferences || !g_preferences->Get(PrefInt::NewWindow);
    HWND fallback = reuse && from ? from->ViewWindow() : nullptr;
    int target = -1, created = 0;
    HWND id = g_windowList->FindOrOpenNamedWindow(fallback, name, &target, &created);
    DocumentWindow* w = id ? g_windowList->FindWindowById(id) : nullptr;
    if (!w) return 0;
    // A script naming its own window does not become its own opener.
    if (w->Number() != opener) w->scriptOpener = opener;
    // A maximised window gives way, so that the opened one is seen.
    if (HWND frame = w->Frame(); frame && IsZoomed(frame)) ShowWindow(frame, SW_RESTORE);
    return w->Number();
}

void ScriptWindowList::ResizeWindow(int number, int width, int height) {
    DocumentWindow* w = WindowOf(number);
    if (w && w->Frame()) SetWindowPos(w->Frame(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

int ScriptWindowList::Opener(int number) {
    DocumentWindow* w = WindowOf(number);
    // The recorded opener counts only while that window still exists; a closed opener, or none,
    // gives 0.
    return w && WindowOf(w->scriptOpener) ? w->scriptOpener : 0;
}

void ScriptWindowList::CloseWindow(int number) {
    DocumentWindow* w = WindowOf(number);
    // Posted rather than sent, so the frame closes from the message loop after the script's call
    // has returned.
    if (w && w->Frame()) PostMessageA(w->Frame(), WM_CLOSE, 0, 0);
}

void ScriptWindowList::MoveInHistory(int number, int steps) {
    DocumentWindow* w = WindowOf(number);
    // Zero steps posts nothing; the steps go as WPARAM and are read back as a signed 32-bit count.
    if (w && steps)
        PostMessageA(w->ViewWindow(), kMsgScriptHistoryMove, static_cast<WPARAM>(steps), kHistoryMoveTag);
}

void ScriptWindowList::FocusNextWindow(int number) {
    DocumentWindow* w = WindowOf(number);
    if (!w) return;
    auto* next = static_cast<DocumentWindow*>(w->Next());
    // Falls back to the previous window when there is no next one or it has no view.
    if (!next || !next->ViewWindow()) next = static_cast<DocumentWindow*>(w->Prev());
    if (next && next->ViewWindow()) SetFocus(next->ViewWindow());
}

namespace {
ScriptWindowList plainList;
}  // namespace

void InstallScriptWindowServices(ScriptWindowList* services) {
    // Null installs this file's plain instance, so some services object is set after every
    // install.
    SetScriptWindowServices(services ? services : &plainList);
}

void RemoveScriptWindowServices() {
    SetScriptWindowServices(nullptr);
    // With the map empty, any kMsgOpenScriptTarget still queued fails its lookup and is ignored.
    pending.clear();
}

bool OpenScriptTarget(HWND view, uint32_t urlId) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    if (!w) return false;
    auto it = pending.find(w->Number());
    // A message whose URL id differs from the pending one was replaced by a later OpenUrl and
    // returns false.
    if (it == pending.end() || it->second.url->GetId() != urlId) return false;
    if (ScriptRunsFor(w->Number())) {
        // A box of the script is open: its page must stay until it returns.
        if (w->Handler())
            w->Handler()->PostDelayed(kMsgOpenScriptTarget, urlId, static_cast<uint32_t>(it->second.frameId),
                                      kBusyRetryMs);
        // True: the message was this file's although nothing opened yet; the pending entry stays
        // for the retry.
        return true;
    }
    // Moved out and erased before the load starts, so a new OpenUrl made during the load can store
    // its own entry without it being erased here.
    PendingOpen open = std::move(it->second);
    pending.erase(it);
    // A javascript: URL runs in the page instead of loading.
    if (open.url->GetScheme() == kSchemeJavascript) return RunScriptUrlInWindow(view, open.frameId, open.url);
    // A frame id of 0 or more loads only that frame of the current page; with no page shown
    // nothing loads, but the message still counts as handled.
    if (open.frameId >= 0) {
        if (Document* top = w->CurrentDocument()) (void)top->LoadUrlIntoFrameById(open.frameId, open.url);
        return true;
    }
    (void)StopWindowLoad(view, false);
    (void)OpenUrlInWindow(view, open.url, nullptr, true, 0, open.origin, -1);
    return true;
}

bool MoveInHistoryForScript(HWND view, WPARAM steps, LPARAM tag) {
    // The tag keeps messages of the same number from other senders out.
    if (tag != kHistoryMoveTag || !g_windowList || !g_windowList->IsDocumentWindow(view)) return false;
    // Narrowed to int32 first, so a count posted as -3 comes back as -3.
    const int count = static_cast<int>(static_cast<int32_t>(steps));
    // One step either way uses the window's own back or forward navigation; larger moves go to the
    // current index plus the count, e.g. index 5 and -3 goes to index 2.
    if (count == 1 || count == -1) {
        (void)NavigateInWindow(view, count > 0);
    } else if (DocumentList* list = g_windowList->GetDocumentList(view)) {
        (void)g_windowList->GoToHistoryIndex(view, list->GetCurrentIndex() + count);
    }
    return true;
}

bool RunScriptUrlInWindow(HWND view, int32_t frameId, const UrlHandle& url) {
    DocumentWindow* w = g_windowList ? g_windowList->FindWindowById(view) : nullptr;
    Document* top = w ? w->CurrentDocument() : nullptr;
    // A frame id selects that frame's document; -1 or an unknown frame falls back to the top page.
    Document* document = top && frameId >= 0 ? top->FindDocumentByFrameId(frameId) : nullptr;
    if (!document) document = top;
    // A nonzero result from RunScriptUrl means the script ran.
    return document && document->RunScriptUrl(url, 0, 0) != 0;
}
