/*
 * Builds the element tree of one page from bytes that arrive in pieces, and lays it out step by
 * step. The first FeedData call starts the tree and takes a URL user and page locks; Parse then
 * drives the tree builder through RunBuilder and keeps unconsumed bytes in held_ and writeHeld_
 * whenever a pending script blocks the parse or a script's write ends mid-construct.
 * RunPendingScripts evaluates the pending SCRIPT through the page's script host, and WriteText
 * parses what that script writes at the SCRIPT's place. On the last block, with no script waiting,
 * CloseTree clears the insertion element, which IsComplete and FormatStep read as the end of
 * parsing, and Finish gives back what the first feed took. Contents chain through linked_ so that
 * a reopened page receives the rest of the data.
 */
#include "html/DocumentContent.h"

#include <algorithm>
#include <cstring>

#include "html/PageScriptHost.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"

// The page properties are built with a pointer back to this content.
DocumentContent::DocumentContent() : page_(this) {}

DocumentContent::~DocumentContent() {
    // The next content in the chain is counted: this one drops its reference and deletes it only
    // when no other holder is left.
    if (linked_) {
        if (linked_->Release() < 1) delete linked_;
        linked_ = nullptr;
    }
    // The page's lists refer to elements: they go before the tree.
    page_.SetInsertionElement(nullptr);
    // A feed that never reached Finish still holds the URL user that FeedData added; it is given
    // back here.
    if (feeding_ && feedingUrl_) (*feedingUrl_)->RemoveUser(1, true);
}

void DocumentContent::Start(const UrlHandle& url) {
    UrlHandle base = url;
    int scheme = url.IsEmpty() ? kSchemeUnknown : url->GetScheme();
    // Script and internal URLs resolve relative addresses against the URL that made them, while
    // the document URL stays the one given.
    if (scheme == kSchemeJavascript || scheme == kSchemeInternal) {
        UrlHandle origin = url->GetOriginUrl();
        if (!origin.IsEmpty()) base = origin;
    }
    page_.SetBaseUrl(base);
    page_.SetDocumentUrl(url);
    // A Refresh header of the reply counts as the page's own refresh.
    if (!url.IsEmpty() && url->GetRefreshDelay() >= 0) {
        std::string address = url->GetRefreshUrl();
        std::string fragment;
        size_t hash = address.find('#');
        if (hash != std::string::npos) {
            fragment = address.substr(hash + 1);
            address.resize(hash);
        }
        page_.SetRefresh(address.empty() ? url : page_.FindUrl(&url, address.c_str(), fragment.c_str()),
                         url->GetRefreshDelay());
    }
    // A new root replaces any earlier tree, and parsing starts inserting at it.
    root_.reset(new HtmlElement(&page_, kRootElement, nullptr, false));
    page_.SetInsertionElement(root_.get());
    // Plain text goes into a single PRE so that its lines and spacing are kept; every later block
    // is appended there.
    if (contentKind_ == kContentPlainText) {
        auto* pre = new HtmlElement(&page_, kTagPre, nullptr, false);
        pre->AppendToParent(*root_);
        page_.SetInsertionElement(pre);
    }
}

void DocumentContent::RunBuilder(const char*& position, const char* end, bool more, bool tokenizerMore) {
    // The builder is run again while a pass reports through dataWasFed that data arrived during
    // it, up to kMaxBuilderPasses passes. position is advanced by the builder, so the caller sees
    // how far the bytes were consumed.
    for (int pass = 0; pass < kMaxBuilderPasses; ++pass) {
        page_.dataWasFed = false;
        int result = builder_.Build(root_.get(), &page_, position, end, more, tokenizerMore);
        if (result == kBuildSuspended) {
            // A suspended build continues where the builder left its resume element; a finished
            // one leaves the insertion point at the root.
            page_.SetInsertionElement(page_.resumeElement ? page_.resumeElement : root_.get());
        } else {
            page_.SetInsertionElement(root_.get());
        }
        if (!page_.dataWasFed) break;
    }
}

void DocumentContent::CloseTree() {
    // No insertion element marks the tree as closed: IsComplete, IsElementClosed and FormatStep
    // read it so, and FeedData then forwards later bytes to the linked content.
    page_.SetInsertionElement(nullptr);
    page_.resumeElement = nullptr;
}

void DocumentContent::Finish() {
    // Runs once per feed; the lock count is set to zero rather than decreased, since UnlockAll has
    // released them all.
    if (!feeding_) return;
    if (feedingUrl_) (*feedingUrl_)->RemoveUser(1, true);
    feedingUrl_.reset();
    page_.UnlockAll();
    page_.urlLockCount = 0;
    feeding_ = false;
}

void DocumentContent::FeedLinked(const UrlHandle& url, const char* data, long length, bool more,
                                 int stopReason) {
    // Without a linked content the bytes end here.
    if (linked_) linked_->FeedData(url, data, length, more, stopReason);
}

long DocumentContent::FeedData(const UrlHandle& url, const char* data, long length, bool more,
                               int stopReason) {
    // The first call of a feed keeps the URL and locks the page; Finish undoes both.
    if (!feeding_) {
        feeding_ = true;
        feedingUrl_ = std::make_unique<UrlHandle>(url);
        if (!url.IsEmpty()) url->AddUser(1);
        ++page_.urlLockCount;
        page_.LockAll();
    }
    // A script of the page is still running (a box it opened waits for the
    // user): the bytes wait too, so that nothing is parsed past its place.
    if (scriptRunning_) return length;
    // The stop reason is taken only from the final call, the one with no more bytes after it.
    if (!more && stopReason) stopReason_ = stopReason;
    // Kept so that ScriptUrlArrived and ResumeScripts can feed again with the same flag.
    lastMore_ = more;
    if (root_) {
        // A blocked script must run before anything after it is parsed; returning length makes the
        // caller pass the whole block again later.
        if (HasBlockedScripts() && !RunPendingScripts()) {
            // The bytes wait until the script has run, unless loading ended.
            if (!stopReason) return length;
            // Loading has ended, so the script is dropped and the rest of the page is parsed
            // without it.
            DropPendingScript();
        }
        // The tree is closed, for example after a reopen: only the linked content takes the data.
        if (!page_.GetInsertionElement()) {
            FeedLinked(url, data, length, more, stopReason);
            if (!more) Finish();
            return 0;
        }
    } else {
        Start(url);
    }
    long unconsumed = 0;
    // Plain text is cut into runs and kept as written, with no entity decoding.
    if (contentKind_ == kContentPlainText) {
        if (data && length > 0) {
            HtmlElement* into = page_.GetInsertionElement();
            HtmlElement::AppendTextRuns(*into, data, static_cast<int>(length), true, true);
        }
    } else {
        unconsumed = Parse(data, length > 0 ? length : 0, more, false);
    }
    // While a script or a script file is pending, the tree stays open even after the last block,
    // so the held bytes can still be parsed when the script is done.
    bool waiting = page_.pendingScript || page_.pendingScriptUrl;
    if (!more && !waiting) {
        held_.clear();
        writeHeld_.clear();
        CloseTree();
    }
    // The linked content receives the same bytes after this one has parsed them.
    FeedLinked(url, data, length, more, stopReason);
    if (!more && !waiting) Finish();
    return unconsumed;
}

void DocumentContent::FeedThroughHold(const UrlHandle& url, const char* data, long length, bool more,
                                      int stopReason) {
    // Unlike FeedData, the unconsumed rest is always kept in held_, so nothing is reported back.
    if (!root_) Start(url);
    if (!more && stopReason) stopReason_ = stopReason;
    Parse(data, length > 0 ? length : 0, more, true);
}

long DocumentContent::Parse(const char* data, long length, bool more, bool keepRest) {
    // Bytes waiting from before come first: what a script wrote and left
    // unfinished, then page bytes held behind it. The builder copies what it
    // keeps, so the work buffer may change between its passes.
    std::string work;
    const char* position = data;
    const char* end = data ? data + length : data;
    if (!writeHeld_.empty() || !held_.empty()) {
        work = writeHeld_ + held_;
        if (data) work.append(data, length);
        writeHeld_.clear();
        held_.clear();
        // Once bytes are gathered in work, a count of unconsumed bytes would no longer describe
        // the caller's buffer, so the rest has to be kept here.
        keepRest = true;
        position = work.data();
        end = position + work.size();
    }
    // Each round parses as far as possible; if a blocked script then runs to its end, parsing goes
    // on with the bytes behind it. The loop stops when no script blocks or the script cannot run
    // yet.
    for (;;) {
        const char* before = position;
        RunBuilder(position, end, more, true);
        // The second pass happens only when nothing was taken, more data will come and at least
        // kHoldBufferSize bytes are waiting, e.g. 40000 bytes of one unfinished construct.
        if (position == before && more && end - position >= kHoldBufferSize) {
            // A construct longer than the hold buffer can never complete: the
            // tokenizer is told to stop waiting for it, so it is read as text
            // and the feed moves on.
            RunBuilder(position, end, more, false);
        }
        if (!HasBlockedScripts() || !RunPendingScripts()) break;
        if (!writeHeld_.empty()) {
            // The script's unfinished text goes before the rest of the page.
            std::string combined = writeHeld_;
            combined.append(position, end);
            writeHeld_.clear();
            work.swap(combined);
            keepRest = true;
            position = work.data();
            end = position + work.size();
        }
    }
    // While the page waits for a script file, the rest waits here: the
    // loader may have no more calls to make.
    if (page_.pendingScriptUrl) keepRest = true;
    // A return of 0 tells the caller that nothing needs to be passed again.
    if (keepRest) {
        held_.assign(position, static_cast<size_t>(end - position));
        return 0;
    }
    // Otherwise the caller gets the count of bytes left over, to pass in front of its next block.
    return static_cast<long>(end - position);
}

void DocumentContent::ScriptUrlArrived() {
    if (!page_.pendingScriptUrl || !root_) return;
    UrlHandle url = page_.GetDocumentUrl() ? *page_.GetDocumentUrl() : UrlHandle();
    // A call with no data only resumes the parse of held_ behind the script.
    FeedData(url, nullptr, 0, lastMore_, 0);
}

void DocumentContent::ResumeScripts() {
    // Nothing happens while a script is running, since it would start a second parse inside that
    // script's evaluation.
    if (!root_ || scriptRunning_ || !HasBlockedScripts()) return;
    UrlHandle url = page_.GetDocumentUrl() ? *page_.GetDocumentUrl() : UrlHandle();
    FeedData(url, nullptr, 0, lastMore_, 0);
}

bool DocumentContent::HasBlockedScripts() const {
    if (page_.pendingScript && !scriptRunning_) return true;
    // A blocked script anywhere further along the linked chain blocks this content too.
    return linked_ && linked_->HasBlockedScripts();
}

void DocumentContent::DropPendingScript() {
    // With the context cleared, the next pending script gets a new one.
    if (page_.evalContext && page_.scriptHost) page_.scriptHost->DeleteEvalContext(page_.evalContext);
    page_.evalContext = 0;
    page_.pendingScript = nullptr;
}

int DocumentContent::RunPendingScripts() {
    HtmlElement* script = page_.pendingScript;
    // Scripting off or nothing pending counts as done, so the parse goes on.
    if (!page_.scriptingOn || !script) return 1;
    auto* record = script->RecordAs<ScriptRecord>();
    // Without a host, a window or a script record, the script keeps waiting; ResumeScripts tries
    // again later.
    if (!page_.scriptHost || !page_.windowObject || !record) return 0;
    if (!page_.evalContext)
        page_.evalContext = page_.scriptHost->CreateEvalContext(page_.windowObject, *record);
    // scriptRunning_ lets WriteText accept the script's text, and makes any FeedData call made
    // meanwhile return without parsing.
    scriptRunning_ = true;
    int result = page_.scriptHost->Evaluate(page_.evalContext, *this);
    scriptRunning_ = false;
    // A busy engine keeps the context, so the next call continues the same evaluation rather than
    // starting it over.
    if (result == kScriptBusy) return 0;
    DropPendingScript();
    record->ran = true;
    // Scripts the run wrote stand before its SCRIPT element (which the
    // written text was put in front of): the earliest runs next.
    while (HtmlElement* next = NextWrittenScript(script)) {
        page_.pendingScript = next;
        auto* written = next->RecordAs<ScriptRecord>();
        if (!page_.evalContext)
            page_.evalContext = page_.scriptHost->CreateEvalContext(page_.windowObject, *written);
        scriptRunning_ = true;
        result = page_.scriptHost->Evaluate(page_.evalContext, *this);
        scriptRunning_ = false;
        if (result == kScriptBusy) return 0;
        DropPendingScript();
        written->ran = true;
    }
    return 1;
}

HtmlElement* DocumentContent::NextWrittenScript(HtmlElement* from) {
    // writtenScriptsWaiting counts the compiled scripts that runs have written and not yet run.
    if (page_.writtenScriptsWaiting <= 0) return nullptr;
    // Backwards until every waiting script is seen; the last one met is the
    // earliest in the document.
    HtmlElement* earliest = nullptr;
    int seen = 0;
    // For example, with a count of 2 and scripts A then B before `from`, the walk meets B, then A;
    // A is returned and the count becomes 1.
    for (TreeNode* n = from->PrevInOrder(true); n && seen < page_.writtenScriptsWaiting;
         n = n->PrevInOrder(true)) {
        auto* e = static_cast<HtmlElement*>(n);
        auto* record = e->Type() == kTagScript ? e->RecordAs<ScriptRecord>() : nullptr;
        if (record && record->compiled && !record->ran) {
            earliest = e;
            ++seen;
        }
    }
    // Scripts no longer in the tree are not waited for.
    page_.writtenScriptsWaiting = earliest ? page_.writtenScriptsWaiting - 1 : 0;
    return earliest;
}

void DocumentContent::WriteText(const UrlHandle& url, const char* text) {
    HtmlElement* script = page_.pendingScript;
    // Writes are taken only from the script that is running now.
    if (!text || !root_ || !scriptRunning_ || !script) return;
    // What a running script writes lands where its SCRIPT element stood: the
    // element is taken out while the text is parsed and put back after it,
    // inside whatever the text left open.
    HtmlElement* parent = script->Parent();
    if (parent) {
        script->Detach();
        // A place left by an earlier write is kept, unless it is the script itself.
        page_.resumeElement =
            page_.resumeElement && page_.resumeElement != script ? page_.resumeElement : parent;
    }
    // Text left unfinished by the previous write goes first, so a tag cut across two writes is
    // read whole.
    std::string work = writeHeld_ + text;
    const char* position = work.data();
    // With more set, an unfinished construct at the end stays in writeHeld_ instead of being read
    // as text.
    RunBuilder(position, position + work.size(), true, true);
    writeHeld_.assign(position, static_cast<size_t>(work.data() + work.size() - position));
    HtmlElement* into = page_.resumeElement ? page_.resumeElement : root_.get();
    script->AppendToParent(*into);
    // Both the insertion point and the resume point move to the script, so parsing goes on after
    // it.
    page_.SetInsertionElement(script);
    page_.resumeElement = script;
}

int DocumentContent::ParseStream(std::FILE* file) {
    if (!file) return 0;
    // Unconsumed bytes are moved to the front of the block, and the next read fills the space
    // behind them.
    std::unique_ptr<char[]> block(new char[kHoldBufferSize]);
    size_t held = 0;
    if (!root_) Start(UrlHandle());
    for (;;) {
        size_t got = std::fread(block.get() + held, 1, kHoldBufferSize - held, file);
        held += got;
        // A read of nothing, the end of the file or an error makes this the last pass.
        bool more = got > 0 && !std::feof(file) && !std::ferror(file);
        const char* position = block.get();
        // Only a full block tells the tokenizer to stop waiting, so a construct that fills the
        // whole buffer is read as text rather than held for ever.
        RunBuilder(position, block.get() + held, more, held < kHoldBufferSize);
        size_t used = static_cast<size_t>(position - block.get());
        std::memmove(block.get(), block.get() + used, held - used);
        held -= used;
        if (!more) break;
    }
    CloseTree();
    // The answer is 0 whether or not the file was parsed.
    return 0;
}

void DocumentContent::BuildImagePage(const char* urlText) {
    if (!urlText) return;
    if (!root_) Start(UrlHandle());
    AttributeSlot slots[2];
    slots[0].code = kAttrSrc;
    slots[0].value = urlText;
    slots[0].valueLength = static_cast<int32_t>(std::strlen(urlText));
    auto* image = new HtmlElement(&page_, kTagImg, slots, false);
    image->AppendToParent(*root_);
    // The image's source is registered among the page's URLs like any other element URL.
    page_.RegisterElementUrls(image);
    // The tree is closed at once, so the page counts as complete.
    CloseTree();
}

const HtmlElement* DocumentContent::StoppedNoticeRule() {
    // Kept for the whole run outside every page, so that no page's release
    // takes them away from the pages still showing them.
    static const HtmlElement* const rule = new HtmlElement(nullptr, kTagHr, nullptr, false);
    return rule;
}

const HtmlElement* DocumentContent::StoppedNoticeBlock() {
    // Built on the first call only; every later call answers the same element.
    static const HtmlElement* const block = [] {
        auto* div = new HtmlElement(nullptr, kTagDiv, nullptr, false);
        auto* heading = new HtmlElement(nullptr, kTagH2, nullptr, false);
        heading->AppendToParent(*div);
        static const char kText[] = "  Transmission stopped !!!";
        HtmlElement::MakeText(kText, sizeof kText - 1, true, true, heading)->AppendToParent(*heading);
        return div;
    }();
    return block;
}

int DocumentContent::FormatStep(PageFormatter& formatter, FormatState& state) {
    if (state.state == kFormatDone) return kFormatDone;
    HtmlElement* open = page_.GetInsertionElement();
    // Before the first element opens (or while the builder holds the rest
    // back) nothing that has arrived is safe to lay out for good.
    if (!root_ || (!open && !IsComplete()) ||
        (open && formatter.LastFormatted() && formatter.LastFormatted() == open->LastChild())) {
        state.state = kFormatNothingToDo;
        return state.state;
    }
    // BeginPage runs once for each FormatState.
    if (!state.begun) {
        formatter.BeginPage(page_, root_.get());
        state.begun = true;
    }
    // Layout waits for the style sheets, but only after the page was begun.
    if (page_.sheetsLoading) {
        state.state = kFormatSheetsWait;
        return state.state;
    }
    int result = formatter.Format(open);
    // The page's colours are used when it has a CSS mode or the state enables colours; -1 stands
    // for no background colour.
    bool pageColours = page_.cssMode != 0 || state.colourEnabled;
    int32_t background = pageColours ? page_.GetBackgroundColour() : -1;
    UrlHandle image = pageColours && state.imagesWanted ? page_.GetBodyBackgroundUrl() : UrlHandle();
    formatter.SetPageBackground(background, image);
    // Any other layout result finishes formatting.
    switch (result) {
        case kLayoutReachedStop:
            state.state = kFormatNothingToDo;
            break;
        case kLayoutNeedsImage:
            state.state = kFormatLayoutWait;
            break;
        case kLayoutMore:
            state.state = kFormatLayoutMore;
            break;
        default:
            state.state = kFormatDone;
            break;
    }
    // The stopped notice is appended only once, at the step that finishes, and only when loading
    // was stopped.
    if (state.state == kFormatDone && stopReason_)
        formatter.AppendElements(StoppedNoticeRule(), StoppedNoticeBlock());
    return state.state;
}

const char* DocumentContent::GetTitle() const {
    HtmlElement* title = FindElementOfType(kTagTitle);
    // The title is the text of the first child of the first TITLE, or null when there is none.
    if (!title || !title->FirstChild()) return nullptr;
    return title->FirstChild()->GetText();
}

HtmlElement* DocumentContent::FindElementByName(const char* name) const {
    return root_ ? root_->FindByName(name) : nullptr;
}

HtmlElement* DocumentContent::FindElementOfType(int type) const {
    return root_ ? root_->FindFirstOfType(type) : nullptr;
}

int DocumentContent::ElementIndex(const HtmlElement* element) const {
    // The root counts as 1; 0 means no tree or an element not in it.
    if (!root_) return 0;
    bool found = false;
    int index = root_->CountTo(element, found);
    return found ? index : 0;
}

HtmlElement* DocumentContent::ElementAt(int index) const {
    return root_ ? root_->FindByPosition(index) : nullptr;
}

// Elements of the head and those without content are passed over; the first one left decides: 2
// for a FRAMESET, 1 otherwise. Without such an element the answer is 1 once parsing is complete, 0
// before.
int DocumentContent::GetBodyKind() const {
    if (root_) {
        for (HtmlElement* e = root_->FirstChild(); e; e = e->NextSibling()) {
            switch (e->Type()) {
                case kTagHead:
                case kTagScript:
                case kTagTitle:
                case kTagIsindex:
                case kTagBase:
                case kTagMeta:
                case kTagStyle:
                    continue;
                default:
                    break;
            }
            if (!e->ContainsContent()) continue;
            return e->Type() == kTagFrameset ? 2 : 1;
        }
    }
    return IsComplete() ? 1 : 0;
}

bool DocumentContent::IsComplete() const {
    // lastParsed also has to be null; Reopen sets it while a script was pending, so the copy does
    // not count as complete.
    return root_ && !page_.GetInsertionElement() && !page_.lastParsed;
}

bool DocumentContent::IsElementClosed(const HtmlElement* element) const {
    if (!root_) return false;
    HtmlElement* insertion = page_.GetInsertionElement();
    // Every element is closed once the tree is; before that, one is closed when the insertion
    // point lies outside it.
    if (!insertion) return true;
    return !element->Contains(insertion);
}

void DocumentContent::LinkContent(DocumentContent* other) {
    DocumentContent* last = this;
    while (last->linked_) last = last->linked_;
    last->linked_ = other;
    other->AddRef();
}

DocumentContentHandle DocumentContent::Reopen(const UrlHandle& url) {
    // A new content with a count of 1, owned by the returned handle.
    DocumentContentHandle result(false);
    DocumentContent* fresh = result.Get();
    fresh->contentKind_ = contentKind_;
    LinkContent(fresh);
    if (root_) {
        // A first "\n" starts the copy's tree and its feed before the elements are copied into it.
        fresh->FeedData(url, "\n", 1, true, 0);
        for (const HtmlElement* child = root_->FirstChild(); child; child = child->NextSibling())
            child->Copy()->AppendToParent(*fresh->root_);
    }
    PageProperties& to = fresh->page_;
    to.controlCounter = page_.controlCounter;
    to.secondCounter = page_.secondCounter;
    to.formCounter = page_.formCounter;
    to.formValue = page_.formValue;
    to.evalContext = page_.evalContext;
    if (const UrlHandle* refresh = page_.GetRefreshUrl()) to.SetRefresh(*refresh, page_.GetRefreshDelay());
    for (int id = 140; id <= 144; ++id) {
        if (const char* text = page_.GetEventHandlerText(id))
            to.SetEventHandlerText(id, text, static_cast<int>(std::strlen(text)));
    }
    if (!fresh->root_) return result;
    // Parsing goes on at the same depth, in the copy's last open element.
    if (const HtmlElement* insertion = page_.GetInsertionElement()) {
        int depth = 0;
        for (const HtmlElement* e = insertion; e && e != root_.get(); e = e->Parent()) ++depth;
        HtmlElement* into = fresh->root_.get();
        while (depth-- > 0 && into->LastChild()) into = into->LastChild();
        to.SetInsertionElement(into);
    }
    // A pending script leaves lastParsed on the copy's deepest last element, so the copy does not
    // count as complete.
    if (page_.pendingScript) {
        HtmlElement* last = fresh->root_.get();
        while (last->LastChild()) last = last->LastChild();
        to.lastParsed = last;
    }
    // When the original was closed, the copy is fed a last "\n" with no more data and closed as
    // well.
    if (!page_.GetInsertionElement()) {
        to.SetInsertionElement(fresh->root_.get());
        fresh->FeedData(url, "\n", 1, false, 0);
        fresh->CloseTree();
    }
    return result;
}

// ---------------------------------------------------------------------------

DocumentContent* DocumentContentHandle::SharedEmpty() {
    // Made on first use and kept for the whole run: its count never falls
    // to zero, so no handle can destroy it.
    static DocumentContent* empty = [] {
        auto* content = new DocumentContent();
        content->AddRef();
        return content;
    }();
    return empty;
}

DocumentContentHandle::DocumentContentHandle(bool empty) {
    // The shared content gets one more reference per handle; a new content starts at 1 for this
    // handle.
    if (empty) {
        content_ = SharedEmpty();
        content_->AddRef();
    } else {
        content_ = new DocumentContent();
    }
}

DocumentContentHandle::DocumentContentHandle(const DocumentContentHandle& other) : content_(other.content_) {
    content_->AddRef();
}

DocumentContentHandle& DocumentContentHandle::operator=(const DocumentContentHandle& other) {
    // Counting the source up first keeps a self-assignment alive.
    other.content_->AddRef();
    Release(content_);
    content_ = other.content_;
    return *this;
}

DocumentContentHandle::~DocumentContentHandle() {
    Release(content_);
}

void DocumentContentHandle::Release(DocumentContent* content) {
    // The shared empty content is never deleted, even if its count falls.
    if (content->Release() < 1 && content != SharedEmpty()) delete content;
}

bool DocumentContentHandle::IsEmpty() const {
    // Emptiness is decided by identity with the shared content, not by what a content holds.
    return content_ == SharedEmpty();
}

PageProperties* DocumentContentHandle::GetPage() const {
    return IsEmpty() ? nullptr : content_->GetPage();
}
