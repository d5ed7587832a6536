// The scripts of an HTML document beside those of its page: a frame set's
// own window runs its FRAMESET's load and unload handlers and the scripts
// given to it, as requests queued here; scripts given before the view
// exists wait for it; and the windows of the frames are found for scripts
// (top, parent, frames).
#include <string>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/FrameTree.h"
#include "documents/HtmlDocument.h"
#include "documents/HtmlPageDocument.h"
#include "documents/ScriptHost.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/PageScriptHost.h"

namespace {

// Scripting counts as on when no preferences object exists or when the Scripting preference is
// nonzero; every entry point that starts a script checks it first.
bool ScriptingOn() {
    return !g_preferences || g_preferences->Get(PrefInt::Scripting) != 0;
}

uint32_t NextRequestSerial() {
    static uint32_t last = 0;
    // Zero is skipped when the counter wraps, so a serial is never 0: after 0xFFFFFFFF the
    // increment gives 0 and a second increment gives 1.
    if (++last == 0) ++last;
    return last;
}

// A script that another evaluation keeps from running is tried again this
// much later.
constexpr uint32_t kBusyRetryMs = 50;

// Property ids of the window's objects.
enum : int32_t { kTop = 16, kWindow = 80, kParent = 91, kFrames = 107 };

// Returns the HTML document for either document kind, with a page document mapping to its owner;
// null or any other kind gives nullptr.
HtmlDocument* HtmlOf(Document* document) {
    if (!document) return nullptr;
    if (document->GetKind() == kDocHtml) return static_cast<HtmlDocument*>(document);
    if (document->GetKind() == kDocHtmlPage) return static_cast<HtmlPageDocument*>(document)->Owner();
    return nullptr;
}

// Walks depth-first in child order and collects only the ids of frames that are not frame sets, so
// a nested set adds its leaves but not its own id. For example, children A, set{B, C} and D give
// [A, B, C, D].
void CollectLeaves(const FrameNode& node, std::vector<int32_t>& out) {
    for (FrameNode* c = node.FirstChild(); c; c = c->NextSibling()) {
        if (c->isFrameSet)
            CollectLeaves(*c, out);
        else
            out.push_back(c->id);
    }
}

}  // namespace

// One pending evaluation, linked into scriptRequests_. It owns its context, script and handler,
// which the destructor releases through the host if one still exists. serial ties posted messages
// back to the request, and delayed holds the posted message id, or 0 once it has run.
struct HtmlDocument::ScriptRequest : ListNode {
    ScriptObject context = 0;
    ScriptObject script = 0;
    ScriptObject handler = 0;
    uint32_t serial = NextRequestSerial();
    uint32_t delayed = 0;
    bool busy = false;
    bool dropped = false;  // dropped while it was being evaluated

    ~ScriptRequest() override {
        if (ScriptHost* host = ScriptHost::Instance()) {
            host->DeleteEvalContext(context);
            host->DeleteScript(script);
            host->DeleteObject(handler);
        }
    }
};

ScriptObject HtmlDocument::FrameSetWindowObject() {
    ScriptHost* host = ScriptHost::Instance();
    return host ? host->WindowObject(ScriptHost::WindowNumberOf(*this), frameId_) : 0;
}

std::vector<int32_t> HtmlDocument::FrameIds() const {
    std::vector<int32_t> ids;
    if (frameRoot_) CollectLeaves(*frameRoot_, ids);
    return ids;
}

intptr_t HtmlDocument::GetScriptObjectOfFrame(int32_t frameId) {
    ScriptHost* host = ScriptHost::Instance();
    return host ? host->WindowObject(ScriptHost::WindowNumberOf(*this), frameId) : 0;
}

// Maps a window property code to a script object. A frame id of -1 stands for the top window of
// this document's window number.
intptr_t HtmlDocument::GetScriptObject(int32_t code, int32_t frameId) {
    ScriptHost* host = ScriptHost::Instance();
    if (!host) return 0;
    const int number = ScriptHost::WindowNumberOf(*this);
    switch (code) {
        case kTop:
            return host->WindowObject(number, -1);
        case kWindow:
            return host->WindowObject(number, frameId);
        case kParent: {
            // The window of the frame set that holds the frame; the top
            // window is its own parent.
            HtmlDocument* shown = frameId < 0 ? this : HtmlOf(FindDocumentByFrameId(frameId));
            // If the frame's document cannot be found or has no enclosing document, the result
            // falls back to the top window.
            HtmlDocument* holder = shown ? shown->EnclosingDocument() : nullptr;
            return host->WindowObject(number, holder ? holder->FrameId() : -1);
        }
        case kFrames: {
            // The frames list holds the leaf frame ids of the shown document, or is empty when
            // that document is not found.
            HtmlDocument* shown = frameId < 0 ? this : HtmlOf(FindDocumentByFrameId(frameId));
            return host->FramesObject(number, frameId, shown ? shown->FrameIds() : std::vector<int32_t>());
        }
        default:
            return 0;
    }
}

// --- requests ------------------------------------------------------------------

int32_t HtmlDocument::RunScript(const char* text, int32_t delay, int32_t frameId) {
    // Returns 1 when the script was accepted (deferred, timed by the page, or queued) and 0 when
    // it was refused or failed to load.
    if (!text || !ScriptingOn()) return 0;
    // With neither a frame tree nor a page there is no view yet. The text is copied into
    // deferredScripts_ for RunDeferredScripts.
    if (!frameRoot_ && !page_) {
        deferredScripts_.push_back({text, delay, frameId});
        return 1;
    }
    // A script for another frame goes to that frame's document. The frame != this check stops the
    // call from coming back to this document.
    if (frameRoot_ && frameId >= 0 && frameId != frameId_) {
        Document* frame = FindDocumentByFrameId(frameId);
        return frame && frame != this ? frame->RunScript(text, delay, frameId) : 0;
    }
    ScriptHost* host = ScriptHost::Instance();
    if (!host) return 0;
    ScriptObject script = host->CreateScript(0);
    const char* cursor = text;
    const char* end = text + std::char_traits<char>::length(text);
    // The whole text is loaded at once. Anything other than a finished load deletes the script and
    // refuses it.
    if (!script || host->LoadScriptText(script, &cursor, end, 0) != kScriptResultDone) {
        host->DeleteScript(script);
        return 0;
    }
    if (page_) {
        page_->SetScriptTimeout(script, delay, false);
        return 1;
    }
    QueueScriptRequest(script, 0, delay);
    return 1;
}

void HtmlDocument::RunDeferredScripts() {
    std::vector<DeferredScript> waiting;
    // The list is swapped out first, so a script that RunScript defers again lands in the fresh
    // list instead of the one being walked.
    waiting.swap(deferredScripts_);
    for (const DeferredScript& d : waiting) (void)RunScript(d.text.c_str(), d.delay, d.frameId);
}

// The request takes ownership of script, while handler is used only to make a new instance. The
// eval context exists only when there is a window object; without one, EvaluateRequest just
// deletes the request.
void HtmlDocument::QueueScriptRequest(ScriptObject script, ScriptObject handler, int32_t delay) {
    ScriptHost* host = ScriptHost::Instance();
    auto* request = new ScriptRequest;
    request->script = script;
    if (handler && host) request->handler = host->NewInstance(handler);
    ScriptObject window = FrameSetWindowObject();
    if (host && window && (request->script || request->handler))
        request->context = host->CreateEvalContext(window, request->script, request->handler, 0);
    request->AppendTo(scriptRequests_);
    // A delay below 1 evaluates at once, inside this call.
    if (delay < 1)
        EvaluateRequest(request);
    else
        PostRequest(request, static_cast<uint32_t>(delay));
}

void HtmlDocument::PostRequest(ScriptRequest* request, uint32_t delay) {
    // Without handler_ nothing is posted, and the request stays queued until DropScriptRequests
    // removes it.
    if (!handler_) return;
    if (!handler_->IsRegistered(this, kMsgScriptResult, kScriptRequestTag))
        (void)handler_->Register(this, kMsgScriptResult, kScriptRequestTag);
    request->delayed = handler_->PostDelayed(kMsgScriptResult, kScriptRequestTag, request->serial, delay);
}

void HtmlDocument::EvaluateRequest(ScriptRequest* request) {
    ScriptHost* host = ScriptHost::Instance();
    int status = kScriptResultNoBoolean;
    request->delayed = 0;
    if (request->context && host) {
        // busy makes OnScriptRequestMessage and DropScriptRequests leave the request alone while
        // it is being evaluated, since evaluation can reenter this document.
        request->busy = true;
        status = host->Evaluate(request->context, this, nullptr, nullptr);
        request->busy = false;
    }
    // A dropped request, or one on an inactive document, is not retried; it falls through and is
    // deleted.
    if (status == kScriptResultBusy && !request->dropped && active_) {
        // Another window's script holds the engine (a box is open).
        PostRequest(request, kBusyRetryMs);
        return;
    }
    request->Remove();
    delete request;
    // The message registration is kept only while requests remain.
    if (!scriptRequests_.First() && handler_) handler_->Unregister(this, kMsgScriptResult, kScriptRequestTag);
}

// A message whose request has already been deleted matches no serial and does nothing.
void HtmlDocument::OnScriptRequestMessage(uint32_t serial) {
    for (ListNode* n = scriptRequests_.First(); n; n = n->Next()) {
        auto* request = static_cast<ScriptRequest*>(n);
        if (request->serial == serial && !request->busy) {
            EvaluateRequest(request);
            return;
        }
    }
}

void HtmlDocument::DropScriptRequests() {
    for (ListNode* n = scriptRequests_.First(); n;) {
        auto* request = static_cast<ScriptRequest*>(n);
        // The next node is taken before the current one can be deleted.
        n = n->Next();
        // A request under evaluation cannot be deleted here. The mark makes EvaluateRequest delete
        // it afterwards instead of retrying it.
        if (request->busy) {
            request->dropped = true;
            continue;
        }
        if (request->delayed && handler_) handler_->CancelDelayedById(request->delayed);
        request->Remove();
        delete request;
    }
    if (!scriptRequests_.First() && handler_) handler_->Unregister(this, kMsgScriptResult, kScriptRequestTag);
}

int HtmlDocument::PendingScriptRequests() const {
    int n = 0;
    for (ListNode* node = scriptRequests_.First(); node; node = node->Next()) ++n;
    return n;
}

// Without a frame set the event goes to the page, or 1 if there is none. It returns 0 only when a
// load or unload handler of the frame set was queued.
int32_t HtmlDocument::FireEvent(int code, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!frameRoot_) return page_ ? page_->FireEvent(code, a, b, c, d) : 1;
    if (!ScriptingOn() || (code != kEventLoad && code != kEventUnload)) return 1;
    // The frame set's own handlers, in the frame set's window.
    ScriptHost* host = ScriptHost::Instance();
    ElementRecord* record = frameRoot_->element ? frameRoot_->element->Record() : nullptr;
    ScriptObject window = FrameSetWindowObject();
    if (!host || !record || !window) return 1;
    ScriptObject handler = GetEventHandler(*record, code, *host, window);
    if (!handler) return 1;
    // A delay of 0 means the handler runs before this call returns.
    QueueScriptRequest(0, handler, 0);
    return 0;
}
