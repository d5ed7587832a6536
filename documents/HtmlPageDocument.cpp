/*
 * Shows one HTML content as a laid-out, scrollable page in a window or frame; an HtmlDocument
 * passes most operations to it. Start takes the URL's content, or builds a page around a lone
 * picture, registers for the handler's messages and runs the first formatting step. Later steps
 * run as load-status, more-data and format messages arrive, each through FormatStep. Loads of
 * referenced URLs and of pictures the layout places are counted as started and done, and Finish
 * runs once formatting is done and the counts meet. The layout's boxes back the keyboard stops,
 * link hit tests, selection, search and printing, and a list of FragmentNodes keeps the in-page
 * jump history.
 */
#include "documents/HtmlPageDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/CoarseClock.h"
#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/DocumentMessages.h"
#include "documents/DocumentWindows.h"
#include "documents/FormControlWindows.h"
#include "documents/HtmlDocument.h"
#include "documents/PageLayout.h"
#include "documents/PagePrintJob.h"
#include "documents/PluginHost.h"
#include "html/ElementRecords.h"
#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "html/PageUrls.h"
#include "html/UrlContentFeed.h"
#include "layout/FormControl.h"
#include "layout/FormSubmission.h"
#include "layout/LayoutElement.h"
#include "layout/PageImageWindowWin32.h"
#include "layout/PageImages.h"
#include "layout/PagedDevice.h"
#include "layout/PaintDevice.h"
#include "layout/RepaintRegion.h"
#include "layout/UrlImages.h"
#include "net/UrlNames.h"
#include "net/UrlRecord.h"

namespace {

// Content kinds of the media a page starts itself.
constexpr int kKindWave = 7, kKindMidi = 8, kKindVideo = 9, kKindMovie = 14;

// Content kinds 2, 3 and 6 count as pictures; a URL of one of these kinds gets an image page and
// always gets its picture, whatever the window's image mode.
bool IsImageKind(int kind) {
    return kind == 2 || kind == 3 || kind == 6;
}

// Without a preferences object each setting reads as the given fallback, so callers choose the
// default by passing it.
int PreferenceOr(PrefInt setting, int fallback) {
    return g_preferences ? g_preferences->Get(setting) : fallback;
}

// The text fragments of a layout in leaf order.
void CollectText(LayoutElement* box, std::vector<LayoutElement*>& out) {
    // Depth first over the box tree. A reference box is skipped together with everything under it,
    // and a text fragment is taken without looking below it.
    for (LayoutElement* c = box->FirstChild(); c; c = c->NextSibling()) {
        if (c->GetKind() == LayoutElement::kReferenceBox) continue;
        if (c->GetKind() == LayoutElement::kTextFragment)
            out.push_back(c);
        else
            CollectText(c, out);
    }
}

// -1 when the box is not in the list, as for a selection end or search fragment from a layout that
// has since been rebuilt.
int IndexOf(const std::vector<LayoutElement*>& list, const LayoutElement* e) {
    auto it = std::find(list.begin(), list.end(), e);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The heading (H1 to H6) a text fragment lies in, or null.
// The element whose text a fragment shows: the nearest one of its boxes.
HtmlElement* ElementOfText(LayoutElement* fragment) {
    // Starts at the fragment itself, so the innermost box that has an element wins; null when no
    // box up to the root has one.
    for (LayoutElement* box = fragment; box; box = box->Parent()) {
        if (HtmlElement* e = box->Element()) return e;
    }
    return nullptr;
}

HtmlElement* EnclosingHeading(LayoutElement* fragment) {
    // Walks the element tree upward from the fragment's element, so the innermost heading is
    // returned. The range test treats kTagH1 to kTagH6 as consecutive tag values.
    for (HtmlElement* e = ElementOfText(fragment); e; e = e->Parent()) {
        if (e->Type() >= kTagH1 && e->Type() <= kTagH6) return e;
    }
    return nullptr;
}

// The nearest enclosing A with a link, or null.
HtmlElement* EnclosingAnchor(HtmlElement* e) {
    // An A without an href is passed over, and the search goes on through its ancestors.
    for (; e; e = e->Parent()) {
        if (e->Type() == kTagA) {
            auto* a = e->RecordAs<AnchorRecord>();
            if (a && a->href) return e;
        }
    }
    return nullptr;
}

// A place the keyboard stops at: a field with a window, or a link (one
// stop for the run of boxes it shows in); its rectangle in document
// coordinates.
struct KeyStop {
    // The anchor, AREA or field element of the stop; MarkLink, Paint and InvalidateLink find a
    // stop by comparing this with focusLink_.
    HtmlElement* element;
    // Null for link and area stops. MoveLinkFocus tells fields, which take the keyboard through
    // their own windows, from links, which are marked through focusLink_, by this.
    FormControl* control;
    // For a link shown in several boxes in a row, the union of those boxes.
    RECT rect;
};

// The MAP of the page that an IMG's USEMAP names ("#name"), or null.
HtmlElement* MapOfImage(const HtmlElement* image, HtmlElement* root) {
    // The USEMAP is matched by its fragment only, so a USEMAP without a '#name' part finds no map.
    // The first MAP in document order whose NAME equals it exactly, with case, wins.
    auto* record = image ? image->RecordAs<ImageRecord>() : nullptr;
    if (!record || !record->useMap || !root) return nullptr;
    const char* name = record->useMap->GetFragment();
    if (!name || !*name) return nullptr;
    for (HtmlElement* e = root; e; e = e->NextInOrder()) {
        auto* m = e->Type() == kTagMap ? e->RecordAs<MapRecord>() : nullptr;
        if (m && m->name.Get() && std::strcmp(m->name.Get(), name) == 0) return e;
    }
    return nullptr;
}

// The rectangle an AREA covers inside its image (the whole image for the
// default shape); false when its coordinates do not make one.
bool AreaBounds(const AreaRecord& area, int32_t width, int32_t height, RECT& out) {
    const std::vector<int32_t>& c = area.coords;
    // Shape 0 covers the whole image whatever coordinates it has.
    if (area.shape == 0) {
        out = {0, 0, width, height};
        return true;
    }
    // Shape 1 reads the first four coordinates as left, top, right, bottom.
    if (area.shape == 1 && c.size() >= 4) {
        out = {c[0], c[1], c[2], c[3]};
    } else if (area.shape == 2 && c.size() >= 3) {
        // Shape 2 reads a centre and a radius: coordinates 50,40,10 give {40,30,60,50}.
        out = {c[0] - c[2], c[1] - c[2], c[0] + c[2], c[1] + c[2]};
    } else if (area.shape == 3 && c.size() >= 6) {
        // Shape 3 reads coordinate pairs and gives their bounding box; the i + 1 bound drops an
        // odd last coordinate. Points (10,5), (30,2), (20,40) give {10,2,30,40}.
        out = {c[0], c[1], c[0], c[1]};
        for (size_t i = 0; i + 1 < c.size(); i += 2) {
            out.left = std::min<LONG>(out.left, c[i]);
            out.right = std::max<LONG>(out.right, c[i]);
            out.top = std::min<LONG>(out.top, c[i + 1]);
            out.bottom = std::max<LONG>(out.bottom, c[i + 1]);
        }
    } else {
        return false;
    }
    // An empty or inverted rectangle, such as shape 1 with 30,30,10,10, gives false, so the area
    // makes no keyboard stop.
    return out.right > out.left && out.bottom > out.top;
}

// The stops of an image map: each AREA with a link, in the map's order.
void AddAreaStops(HtmlElement* map, const RECT& image, std::vector<KeyStop>& stops) {
    // Walks the elements after the MAP in document order while the MAP contains them, so AREAs
    // nested deeper inside it count too.
    for (HtmlElement* e = map->NextInOrder(); e && map->Contains(e); e = e->NextInOrder()) {
        auto* area = e->Type() == kTagArea ? e->RecordAs<AreaRecord>() : nullptr;
        RECT r;
        // Areas with NOHREF, with an empty link, or with coordinates that make no rectangle give
        // no stop.
        if (!area || area->noHref || area->GetHref().IsEmpty() ||
            !AreaBounds(*area, image.right - image.left, image.bottom - image.top, r))
            continue;
        // Area coordinates are relative to the image; moving them by the image box's corner puts
        // them in document coordinates like the other stops.
        OffsetRect(&r, image.left, image.top);
        stops.push_back({e, nullptr, r});
    }
}

std::vector<KeyStop> KeyStopsOf(LayoutElement* layout, HtmlElement* root) {
    std::vector<KeyStop> stops;
    // Every box from the layout root in tree order; the rectangle is each box's absolute bounds in
    // document coordinates.
    for (TreeNode* n = layout; n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        const int kind = box->GetKind();
        const RECT rect = {box->AbsoluteX(), box->AbsoluteY(), box->AbsoluteX() + box->Width(),
                           box->AbsoluteY() + static_cast<int32_t>(box->Height())};
        // A field is a stop only when its control has a window and its box an element; other form
        // boxes are skipped whole.
        if (kind == LayoutElement::kFormControlBox) {
            FormControl* control = static_cast<FormControlBox*>(box)->Control();
            if (control && control->Window() && box->Element()) stops.push_back({box->Element(), control, rect});
            continue;
        }
        // Only text, image and alt-text boxes can show a link; other boxes neither make a stop nor
        // break the merging of one anchor's boxes below.
        if (kind != LayoutElement::kTextFragment && kind != LayoutElement::kImageBox &&
            kind != LayoutElement::kAltTextBox)
            continue;
        HtmlElement* element = nullptr;
        // The nearest element up the box chain, as in ElementOfText.
        for (LayoutElement* e = box; e && !element; e = e->Parent()) element = e->Element();
        // A client-side image map is entered: its areas are the stops.
        if (kind == LayoutElement::kImageBox && element && element->Type() == kTagImg) {
            if (HtmlElement* map = MapOfImage(element, root)) {
                AddAreaStops(map, rect, stops);
                continue;
            }
        }
        HtmlElement* anchor = EnclosingAnchor(element);
        if (!anchor) continue;
        // A box of the same anchor as the last stop widens that stop. A link wrapped over two
        // lines thus gives one stop, but the same anchor after a field or another link starts a
        // new stop.
        if (!stops.empty() && stops.back().element == anchor) {
            RECT& r = stops.back().rect;
            r.left = std::min(r.left, rect.left);
            r.top = std::min(r.top, rect.top);
            r.right = std::max(r.right, rect.right);
            r.bottom = std::max(r.bottom, rect.bottom);
        } else {
            stops.push_back({anchor, nullptr, rect});
        }
    }
    return stops;
}

// The stop after (before) the one at index at, round the page; the first
// (last) one when none is marked.
int NextStop(int at, int count, bool forward) {
    // With nothing marked, forward starts at 0 and backward at the last. Otherwise it wraps: at 4
    // of 5 forward gives 0, at 0 backward gives (0 + 4) % 5 = 4. The count must not be 0; every
    // caller returns early on an empty list.
    if (at < 0) return forward ? 0 : count - 1;
    return (at + (forward ? 1 : count - 1)) % count;
}

}  // namespace

HtmlPageDocument::HtmlPageDocument(HtmlDocument* owner, PaintDevice* device, MessageHandler* handler,
                                   const UrlHandle& url, int32_t width, int32_t height, int32_t frameId)
    : Document(device, handler, url, width, height, frameId),
      owner_(owner),
      imageWindow_(std::make_unique<HandlerImageWindow>(handler)),
      images_(std::make_unique<PageImages>(imageWindow_.get())) {
    // Runs once images_ exists (it is built in the initializer list), since ReadImageMode sets its
    // image maker.
    ReadImageMode();
    const char* fragment = url.GetFragment();
    // jumpDone_ is set false only for a non-empty fragment; until a jump is done, Paint only fills
    // the background, so the page is not shown first at its top.
    if (fragment && *fragment) {
        fragmentName_ = fragment;
        jumpDone_ = false;
    }
    // The jump history always holds a node for the URL as loaded, named by its fragment or empty,
    // so GoBackInside can come back to it.
    auto* first = new FragmentNode;
    first->name = fragmentName_;
    first->AppendTo(fragments_);
    currentFragment_ = first;
}

HtmlPageDocument::~HtmlPageDocument() {
    // Scripts go first, while the content and handler they may use are still there.
    DetachScripts();
    if (handler_) {
        // A pending refresh of this URL and frame is cancelled, and nothing more is delivered to
        // this document.
        handler_->CancelDelayed(kMsgClientPull, url_->GetId(), static_cast<uint32_t>(frameId_));
        handler_->UnregisterAll(this);
    }
    // Balances the LockAll done when the document became active or started with content.
    if (active_ && !content_.IsEmpty()) content_.GetPage()->UnlockAll();
    fragments_.Clear();
    // The layout's boxes go before the table that lists them; the table
    // then stops the window viewing its images.
    layout_.reset();
    images_.reset();
}

bool HtmlPageDocument::ImageUrl() const {
    return IsImageKind(url_->GetContentKind());
}

bool HtmlPageDocument::IsTop() const {
    return frameId_ < 0;
}

void HtmlPageDocument::ReadImageMode() {
    HWND window = DeviceWindow();
    // A frame (frameId_ >= 0) asks with its device window's parent, the window it lies in; without
    // a parent the device window itself is asked.
    if (window && frameId_ >= 0) window = GetParent(window) ? GetParent(window) : window;
    int mode = WindowServices().GetImageMode(window);
    // On-request mode: allowed, held back. Automatic mode: allowed, not held back. Any other mode:
    // neither allowed nor loaded. A picture URL is always allowed and never held back.
    bool shown = mode == kImagesOnRequest || mode == kImagesAutomatic;
    bool automatic = mode == kImagesAutomatic;
    imagesAllowed_ = shown || ImageUrl();
    imagesHeldBack_ = !(automatic || ImageUrl());
    if (!imagesAllowed_) imagesHeldBack_ = true;
    // A window that shows no images gets none, decoded or not: its boxes
    // keep their placeholders.
    images_->SetImageMaker(imagesAllowed_ ? &ImageOfUrl : nullptr);
}

void HtmlPageDocument::RegisterOnce(uint32_t message, uint32_t id) {
    // A message and id pair is registered at most once, so Start and the load paths can call this
    // again and again.
    if (handler_ && !handler_->IsRegistered(this, message, id)) (void)handler_->Register(this, message, id);
}

void HtmlPageDocument::PostProgress(uint32_t message) {
    if (!handler_) return;
    Document* top = GetTopDocument();
    // The notice carries the top document's URL id, so a frame's progress counts for the whole
    // window. Started is packed in the high half and done in the low half: 3 started, 1 done gives
    // 0x00030001.
    uint32_t topId = top ? top->GetUrl()->GetId() : url_->GetId();
    handler_->Post(message, topId,
                   static_cast<uint32_t>(StartedCount()) << 16 | (static_cast<uint32_t>(DoneCount()) & 0xFFFF));
}

// --- start and the layout ---------------------------------------------------

void HtmlPageDocument::DropLayout() {
    // The image table is told before the boxes its entries point to are deleted.
    images_->LayoutDropped();
    layout_.reset();
}

void HtmlPageDocument::ResetLayout() {
    DropLayout();
    // Clears what belongs to one formatting run. The fragment name stays, but its element is
    // looked up again, and jumpDone_ starts true only when there is no fragment to jump to.
    format_ = ::FormatState();
    format_.state = kFormatNothingToDo;
    format_.imagesWanted = !imagesHeldBack_;
    ResetLoadCounts();
    loadingStarted_ = false;
    awaitedId_ = 0;
    firstPaint_ = true;
    fragmentElement_ = nullptr;
    jumpDone_ = fragmentName_.empty();
    selStart_ = selEnd_ = SelectionEnd();
    searchFragment_ = nullptr;
}

bool HtmlPageDocument::EnsureLayout() {
    if (layout_) return true;
    if (!device_) return false;
    // The layout is as wide as the view and uses this document's image table and saved controls,
    // which the destructor deletes only after the layout.
    layout_ = std::make_unique<PageLayout>(*device_, width_);
    layout_->SetImages(images_.get());
    layout_->SetSavedControls(&savedControls_);
    return true;
}

int HtmlPageDocument::Start(int32_t reload, int32_t a, int32_t startArg) {
    ReadImageMode();
    const uint32_t id = url_->GetId();
    // All for the page's own URL id; a redirection registers the new id when kMsgRedirected comes.
    RegisterOnce(kMsgLoadStatus, id);
    RegisterOnce(kMsgMoreData, id);
    RegisterOnce(kMsgFormatMore, id);
    RegisterOnce(kMsgFormatAll, id);
    RegisterOnce(kMsgRedirected, id);
    // A later part of a multipart reply replaces a picture of any URL.
    RegisterOnce(kMsgPartReplaces, 0);
    RegisterOnce(kMsgNextAnimationFrame, 0);

    bool imagePage = false;
    // New content is fetched only when none is held, or it has no root; a restart with content
    // keeps it and only formats again.
    if (content_.IsEmpty() || !content_->Root()) {
        if (ImageUrl()) {
            // A picture URL gets a page built around the picture; imageState_ 3 holds until the
            // URL's own load status sets it to 0 or 1 in OnMessageData.
            DocumentContentHandle made(false);
            made->BuildImagePage(url_.GetName());
            content_ = made;
            imageState_ = 3;
            imagePage = true;
        } else {
            // Controls of another content's elements are of no use here;
            // they go while their elements are still there.
            DropLayout();
            savedControls_.Clear();
            focusLink_ = nullptr;
            // Asks the URL to produce the document content through the handler before the content
            // record is taken from it.
            if (handler_) url_->GetDocumentContent(handler_);
            content_ = DocumentContentOf(*url_.Record());
            loading_ = true;
        }
        // A document that is already active locks the new content's page, as SetActive does; the
        // unlocks in SetActive, ReleaseData and the destructor balance it.
        if (active_ && !content_.IsEmpty()) content_.GetPage()->LockAll();
    }
    // Clears the layout, counts, selection and jump state for the new run after the content is in
    // place.
    ResetLayout();
    finished_ = false;
    loading_ = true;
    displayMode_ = WindowServices().GetDocumentMode(DeviceWindow());
    // A scroll position kept for this page is applied once and then forgotten.
    if (savedPosition_ >= 0) {
        KeepScrollY(savedPosition_);
        savedPosition_ = -1;
    }
    if (PageProperties* page = content_.GetPage()) {
        // Lets the page ask for a URL it needs; the load is started with this document's URL as
        // the referrer, and its status comes back here through kMsgLoadStatus.
        page->loadRequest = [this](const UrlHandle& wanted) {
            if (wanted.IsEmpty() || !handler_) return;
            RegisterOnce(kMsgLoadStatus, wanted->GetId());
            (void)wanted->StartLoad(handler_, url_, true, false);
        };
    }
    AttachScripts();
    // An image page starts its list of referenced URLs at once; other pages start them from
    // FormatStep and kMsgMoreData.
    if (imagePage) StartReferencedLoads(true);
    // The first step runs at once when data is already there; otherwise
    // the page waits in state 5 for its URL's data.
    if (!content_.IsEmpty() && content_->Root()) FormatStep(true);
    // The same result is given whether or not a step could run yet.
    return kStartShown;
}

int HtmlPageDocument::FormatStep(bool repaint) {
    // No step without content, or without a device to build the layout on.
    if (content_.IsEmpty() || !EnsureLayout()) return 0;
    RepaintRegion region;
    // Repaint requests made during the step collect in the local region; the previous region comes
    // back afterwards so nested steps do not share one.
    RepaintRegion* previous = RepaintRegion::Current();
    RepaintRegion::SetCurrent(&region);
    const int32_t oldScroll = scrollY_;
    const int generation = layout_->Generation();
    int state = FormatContentStep(*content_.Get(), *layout_, format_);
    RepaintRegion::SetCurrent(previous);
    // A changed generation means the layout began again, and the selection and search ends pointed
    // at boxes that no longer exist.
    if (layout_->Generation() != generation) {
        // The layout started again: its old boxes are gone.
        selStart_ = selEnd_ = SelectionEnd();
        searchFragment_ = nullptr;
    }

    // Each step tries the fragment jump again, since the named element may have just been laid
    // out.
    if (!jumpDone_) TryFragmentJump();
    RefocusField();
    // Only a finished layout clears the saved controls; while it is still being laid out, controls
    // of fields not yet placed must stay for reuse.
    if (state == kFormatDone) {
        jumpDone_ = true;
        // Controls whose elements the whole page placed no more.
        savedControls_.Clear();
    }

    // Nothing repaints until the jump is done. A first paint or a changed scroll invalidates the
    // whole view; otherwise only the changed region clipped to the view: region rows 0 to 800 with
    // scroll 600 and height 400 give rows 600 to 800.
    if (jumpDone_ && repaint && device_) {
        if (firstPaint_ || scrollY_ != oldScroll) {
            firstPaint_ = false;
            InvalidateVisible(scrollX_, scrollY_, scrollX_ + width_, scrollY_ + height_);
        } else if (!region.IsEmpty()) {
            int32_t left = std::max(region.Left(), scrollX_);
            int32_t top = std::max(region.Top(), scrollY_);
            int32_t right = std::min(region.Right(), scrollX_ + width_);
            int32_t bottom = std::min(region.Bottom(), scrollY_ + height_);
            if (right > left && bottom > top) InvalidateVisible(left, top, right, bottom);
        }
        if (handler_) handler_->Post(kMsgRepainted, static_cast<uint32_t>(frameId_), 0);
    }

    // The pictures the step laid out load now, before the page can count
    // itself done (those of the page's own list have started already and
    // are counted there).
    if (!imagesHeldBack_ && handler_) StartTableLoads();
    // The state decides what comes next: more loads when done, a URL to wait for, or a message
    // that runs the next step.
    const uint32_t id = url_->GetId();
    switch (state) {
        case kFormatDone:
            // A done layout starts whatever referenced URLs remain, and finishes at once when
            // every counted load has already come.
            StartReferencedLoads(true);
            if (LoadsDone()) {
                loadingStarted_ = false;
                if (!finished_ && loading_) {
                    Finish();
                }
            }
            break;
        case kFormatLayoutWait: {
            // The layout waits for a URL: an image without a size, or a file
            // the page needs first. It resumes with that URL's 0x8181.
            PageProperties* page = content_.GetPage();
            // When the page names a URL it waits for, only that URL's status resumes formatting;
            // awaitedId_ -1 lets the status of any URL resume it (see OnMessageData).
            if (page && page->pendingScriptUrl && !page->pendingScriptUrl->IsEmpty()) {
                UrlHandle wanted = *page->pendingScriptUrl;
                awaitedId_ = static_cast<int32_t>(wanted->GetId());
                RegisterOnce(kMsgLoadStatus, wanted->GetId());
                if (handler_) (void)wanted->StartLoad(handler_, url_, true, false);
                ++started_;
                PostProgress(kMsgPageLoadsStarted);
            } else {
                awaitedId_ = -1;
            }
            break;
        }
        case kFormatLayoutMore: {
            // kMsgFormatAll when the URL has fully loaded or its content is complete, else
            // kMsgFormatMore; both come back to OnMessage and run the next step.
            const bool all = url_->GetLoadStatus(true) == kLoadLoaded || content_->IsComplete();
            if (handler_) handler_->Post(all ? kMsgFormatAll : kMsgFormatMore, id, 0);
            break;
        }
        default:
            break;
    }
    // 1 whenever a step ran, whatever its state.
    return 1;
}

void HtmlPageDocument::StartTableLoads() {
    std::vector<UrlHandle> started;
    (void)images_->StartLoads(this, url_, &started);
    PageProperties* page = content_.GetPage();
    bool counted = false;
    for (const UrlHandle& url : started) {
        if (page && page->CountEntriesForUrl(url->GetId(true)) > 0) continue;
        const bool pending = std::any_of(tableLoads_.begin(), tableLoads_.end(),
                                         [&](const UrlHandle& u) { return u.Record() == url.Record(); });
        if (pending) continue;
        tableLoads_.push_back(url);
        ++tableStarted_;
        counted = true;
    }
    if (counted) {
        loading_ = true;
        PostProgress(kMsgPageLoadsStarted);
    }
}

int32_t HtmlPageDocument::TableLoadDone(uint32_t id) {
    // Removes every waiting URL with the id in either form and gives how many went; a URL not
    // waiting gives 0.
    const size_t before = tableLoads_.size();
    tableLoads_.erase(std::remove_if(tableLoads_.begin(), tableLoads_.end(),
                                     [id](const UrlHandle& u) { return u->GetId() == id || u->GetId(true) == id; }),
                      tableLoads_.end());
    return static_cast<int32_t>(before - tableLoads_.size());
}

void HtmlPageDocument::ResetLoadCounts() {
    // Both kinds of counts and the waiting table URLs go together, so a restart counts from
    // nothing.
    started_ = done_ = 0;
    tableStarted_ = 0;
    tableLoads_.clear();
}

void HtmlPageDocument::InvalidateVisible(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Document coordinates become view coordinates by taking off the scroll; empty or inverted
    // rectangles are ignored.
    if (!device_ || right <= left || bottom <= top) return;
    device_->InvalidateArea(left - scrollX_, top - scrollY_, right - left, bottom - top, true);
}

int HtmlPageDocument::StartReferencedLoads(bool first) {
    // Nothing starts while images are held back, which also holds back the page's other referenced
    // URLs.
    if (imagesHeldBack_ || content_.IsEmpty()) return 0;
    PageProperties* page = content_.GetPage();
    int index = 0;
    bool startedAny = false;
    for (ReferencedUrl* e = page->GetReferencedUrls().First(); e; e = ReferencedUrlList::Next(e), ++index) {
        // started_ doubles as the index of the first entry not yet walked, so a later call starts
        // only entries added since.
        if (index < started_) continue;
        ++started_;
        UrlHandle url = e->url;
        int kind = url.IsEmpty() ? -1 : url->GetScheme();
        // An empty URL counts as loaded, and a loaded or failed one is counted done without
        // starting anything.
        int status = url.IsEmpty() ? kLoadLoaded : url->GetLoadStatus(true);
        if (url.IsEmpty() || status == kLoadLoaded || status == kLoadFailed) {
            ++done_;
            if (e->flag == kRefStyleLink && format_.state == kFormatSheetsWait) page->StyleSheetArrived(e->element);
            // An EMBED already loaded gets a posted load-status notice so its plug-in starts
            // through OnMessageData like any other. The decrement undoes the count above, since
            // that notice counts it.
            if (e->flag == kRefEmbed && !url.IsEmpty() && handler_) {
                RegisterOnce(kMsgLoadStatus, url->GetId());
                handler_->Post(kMsgLoadStatus, url->GetId(), static_cast<uint32_t>(status) << 8 | 1);
                --done_;  // counted when the posted notice arrives
            }
            continue;
        }
        // news, mailto and snews URLs, or any URL when there is no handler, count as done without
        // a load.
        if (kind == kSchemeNews || kind == kSchemeMailto || kind == kSchemeSnews || !handler_) {
            ++done_;
            continue;
        }
        RegisterOnce(kMsgLoadStatus, url->GetId());
        loadingStarted_ = true;
        startedAny = true;
        // A URL already loading is only registered for; its status comes here all the same.
        if (status != kLoadLoading) (void)url->StartLoad(handler_, url_, true, false);
    }
    if (startedAny) {
        loading_ = true;
        PostProgress(kMsgPageLoadsStarted);
    }
    return startedAny ? 1 : 0;
}

void HtmlPageDocument::OnMessage(uint32_t message, uint32_t p1, uint32_t p2) {
    const uint32_t ownId = url_->GetId();
    switch (message) {
        case kMsgLoadStatus:
            OnMessageData(p1, p2);
            break;
        case kMsgMoreData:
            // Data for other URLs is ignored here; their notices come as kMsgLoadStatus.
            if (p1 != ownId) break;
            if (!fragmentElement_ && !fragmentName_.empty()) TryFragmentJump();
            StartReferencedLoads(true);
            // A page waiting for its first data starts formatting; a done page whose loads have
            // all come, or are held back, finishes.
            if (format_.state == kFormatNothingToDo) {
                FormatStep(true);
            } else if (format_.state == kFormatDone && !finished_ && loading_ &&
                       (LoadsDone() || imagesHeldBack_)) {
                Finish();
            }
            break;
        case kMsgFormatMore:
        case kMsgFormatAll:
            // Only a layout still waiting for more runs another step; a late message after a
            // restart does nothing.
            if (format_.state == kFormatLayoutMore) FormatStep(true);
            break;
        case kMsgRedirected:
            // The new URL's id is taken from the low 16 bits of p1.
            RegisterOnce(kMsgLoadStatus, p1 & 0xFFFF);
            break;
        case kMsgNextAnimationFrame:
            // The next frame of an animated image: its boxes repaint.
            if (layout_ && device_) images_->RedrawUrl(p1, *device_, scrollX_, scrollY_, width_, height_, false);
            break;
        case kMsgPartReplaces:
            // The next part of a multipart reply takes the picture's place.
            if (p1 != ownId && images_->IndexOfUrl(p1) > 0) OnImageData(p1);
            break;
        case kMsgScriptResult:
            OnScriptRunMessage(p1, p2);
            break;
        default:
            break;
    }
}

bool HtmlPageDocument::OnMessageData(uint32_t id, uint32_t p2) {
    // The low byte of p2 tells image data from other reports; either way a
    // URL still loading is not done: its new data only repaints.
    const int status = static_cast<int>((p2 >> 8) & 0xFF);
    const uint32_t ownId = url_->GetId();
    // A URL other than the page is taken as picture data first, even while it still loads, so
    // partial pictures show.
    if (id != ownId) OnImageData(id);
    // EMBED boxes of the URL start their plug-ins.
    if (id != ownId && layout_ && layout_->Root())
        (void)StartEmbedPlugins(layout_->Root(), device_, handler_, url_, id, scrollX_, scrollY_);
    if (status == kLoadLoading) return false;
    // From here the URL has ended, loaded or failed.
    images_->MarkUrlLoaded(id);
    PageProperties* page = content_.GetPage();
    // For other URLs, every entry of the page's list that names the URL counts as done, and so
    // does a waiting table URL; done_ never goes above started_.
    if (id != ownId || !page) {
        if (page) done_ += page->CountEntriesForUrl(id);
        if (done_ > started_) done_ = started_;
        (void)TableLoadDone(id);
    }
    // No more status is wanted for another URL once it has ended.
    if (handler_ && id != ownId) handler_->Unregister(this, kMsgLoadStatus, id);
    if (!finished_) PostProgress(kMsgPageLoadsDone);

    // The image page's own URL sets imageState_ to 0 on success and 1 on failure.
    if (imageState_ == 3 && id == ownId) imageState_ = status == kLoadLoaded ? 0 : 1;

    // A layout waiting for this URL, or for any URL (awaitedId_ below 0), forgets what it waited
    // for and steps on.
    if (format_.state == kFormatLayoutWait && (static_cast<int32_t>(id) == awaitedId_ || awaitedId_ < 0)) {
        awaitedId_ = 0;
        if (page) page->pendingScriptUrl.reset();
        FormatStep(true);
    } else if (format_.state == kFormatSheetsWait && page) {
        // A style sheet the page waits for is marked arrived before the next step.
        if (HtmlElement* link = page->FindStyleLinkByUrl(id)) {
            page->StyleSheetArrived(link);
            FormatStep(true);
        }
    }
    // On finishing, every registration goes, and only format-more, animation frames and multipart
    // parts are taken again: later load statuses reach this document no more.
    if (format_.state == kFormatDone && LoadsDone() && !finished_ && loading_) {
        if (handler_) {
            handler_->UnregisterAll(this);
            RegisterOnce(kMsgFormatMore, ownId);
            RegisterOnce(kMsgNextAnimationFrame, 0);
            RegisterOnce(kMsgPartReplaces, 0);
        }
        Finish();
    }
    // Image events come last, after the counts and any finish.
    if (id != ownId) NotifyImageLoaded(id, status);
    return true;
}

void HtmlPageDocument::NotifyImageLoaded(uint32_t id, int status) {
    PageProperties* page = content_.GetPage();
    if (!page) return;
    // Collected first: a handler's script may change the page's lists.
    std::vector<std::pair<HtmlElement*, UrlHandle>> images;
    // Only IMG elements of the page's own image entries for this URL, and only after they are all
    // collected.
    for (ReferencedUrl* e = page->GetReferencedUrls().First(); e; e = ReferencedUrlList::Next(e)) {
        if (e->flag == kRefImage && e->element && e->element->Type() == kTagImg && !e->url.IsEmpty() &&
            e->url->GetId() == id)
            images.emplace_back(e->element, e->url);
    }
    for (auto& [element, url] : images) NotifyImageElement(element, url, status);
}

void HtmlPageDocument::NotifyImageElement(HtmlElement* element, const UrlHandle& url, int status) {
    // A failed load gives only the error event.
    if (status != kLoadLoaded) {
        (void)Notify(kEventError, 0, 0, element, 0);
        return;
    }
    // An answer that is no picture (a server's error page) came all the same:
    // an error handler hears of it, else the load handler.
    const int number = images_->IndexOfUrl(url->GetId());
    // An HTTP status of 400 or more, or data the image table could not make a picture of, counts
    // as empty: a 404 page gives the error event first.
    const bool empty = url->GetHttpStatus() >= 400 || (number > 0 && !images_->IsImageReady(number));
    if (empty && Notify(kEventError, 0, 0, element, 0) == 0) return;
    (void)Notify(kEventImageLoad, 0, 0, element, 0);
}

void HtmlPageDocument::OnImageData(uint32_t id) {
    // Without a layout no box shows the picture, and nothing is done.
    if (!layout_) return;
    images_->RefreshUrl(id);
    // A picture whose box still waits for its size needs the page laid out again; one with a size
    // only repaints its boxes.
    if (images_->AwaitsSize(id)) {
        Relayout();
    } else if (device_) {
        images_->RedrawUrl(id, *device_, scrollX_, scrollY_, width_, height_, false);
    }
}

void HtmlPageDocument::Relayout() {
    // Unlike ResetLayout it keeps the load counts, the fragment element and jumpDone_, so loads
    // are not counted again and the page does not jump again.
    if (!layout_ || content_.IsEmpty()) return;
    DropLayout();
    format_ = ::FormatState();
    format_.state = kFormatNothingToDo;
    format_.imagesWanted = !imagesHeldBack_;
    awaitedId_ = 0;
    firstPaint_ = true;
    selStart_ = selEnd_ = SelectionEnd();
    searchFragment_ = nullptr;
    FormatStep(true);
}

void HtmlPageDocument::Finish() {
    // Both flags change first, so the events and plug-ins started below see a finished page.
    finished_ = true;
    loading_ = false;
    // The pictures out of sight that no window shows go to the image cache,
    // which may trim them like any other unused image.
    if (!imagesHeldBack_ && layout_) images_->PaintVisible(scrollX_, scrollY_, width_, height_);
    // A frame reports it is done only when its top document has already formatted; the top page
    // always does.
    Document* top = GetTopDocument();
    bool report = IsTop() || (top && top->IsFormatted());
    if (report && handler_) handler_->Post(kMsgLoadNotice, kNoticeDocumentDone, url_->GetId());
    // The load event comes before plug-ins, client pull and media start.
    LoadFinished();
    AfterFormat();
}

void HtmlPageDocument::FinishFromOwner() {
    // Sets the same flags and posts the same notice as Finish, without the load event, plug-ins,
    // refresh or media.
    finished_ = true;
    loading_ = false;
    if (handler_) handler_->Post(kMsgLoadNotice, kNoticeDocumentDone, url_->GetId());
}

void HtmlPageDocument::AfterFormat() {
    // Boxes laid out after their data arrived start their plug-ins now.
    if (layout_ && layout_->Root())
        (void)StartEmbedPlugins(layout_->Root(), device_, handler_, url_, 0, scrollX_, scrollY_);
    // Passes frameId_, though StartClientPull uses the member either way.
    StartClientPull(frameId_);
    StartPageMedia();
}

void HtmlPageDocument::StartPageMedia() {
    PageProperties* page = content_.GetPage();
    if (!page || !device_) return;
    // Sound and video play unless the preferences turn them off; without preferences both play.
    const bool sounds = PreferenceOr(PrefInt::PlayBackgroundSound, 1) != 0;
    const bool videos = PreferenceOr(PrefInt::ShowVideo, 1) != 0;
    for (ReferencedUrl* e = page->GetReferencedUrls().First(); e; e = ReferencedUrlList::Next(e)) {
        // Only entries with an element whose URL has fully loaded.
        if (!e->element || e->url.IsEmpty() || e->url->GetLoadStatus(true) != kLoadLoaded) continue;
        const int kind = e->url->GetContentKind();
        // A background sound plays only from a local file; it loops as often as its record says,
        // once without a record.
        if (e->flag == kRefSound && sounds && (kind == kKindWave || kind == kKindMidi)) {
            const std::string path = e->url->GetLocalFilePath(true);
            auto* sound = e->element->RecordAs<SoundRecord>();
            if (!path.empty()) (void)device_->PlayBackgroundSound(kind, path.c_str(), sound ? sound->loop : 1);
        } else if (e->flag == kRefDynSrc && videos && (kind == kKindVideo || kind == kKindMovie)) {
            StartInlineVideo(*e);
        }
    }
}

void HtmlPageDocument::StartInlineVideo(const ReferencedUrl& entry) {
    // Without boxes there is nowhere to put the video.
    if (!layout_ || !layout_->Root()) return;
    const std::string path = entry.url->GetLocalFilePath(true);
    auto* image = entry.element->RecordAs<ImageRecord>();
    if (path.empty() || !image) return;
    // The first image box of the element decides: when it is out of sight nothing plays, and no
    // later box is tried.
    for (TreeNode* n = layout_->Root(); n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->Element() != entry.element || box->GetKind() != LayoutElement::kImageBox) continue;
        const int32_t x = box->AbsoluteX() - scrollX_, y = box->AbsoluteY() - scrollY_;
        const int32_t w = box->Width(), h = static_cast<int32_t>(box->Height());
        // Only a video in sight starts.
        if (x + w <= 0 || y + h <= 0 || x >= width_ || y >= height_) return;
        (void)device_->PlayInlineVideo(x, y, w, h, entry.url->GetContentKind(), path.c_str(), image->loop);
        return;
    }
}

void HtmlPageDocument::LoadFinished() {
    // The load event waits for both an activation (which sets loadEventPending_) and a finished
    // layout, and fires only once per activation.
    if (!loadEventPending_ || format_.state != kFormatDone) return;
    loadEventPending_ = false;
    FireEvent(kEventLoad, 0, 0, 0, 0);
    // The owner then checks whether its own load step is complete.
    if (owner_) owner_->OnLoadStepDone();
}

void HtmlPageDocument::OnLoadStepDone() {
    LoadFinished();
}

void HtmlPageDocument::StartClientPull(int32_t frameId) {
    // Client pull can be switched off in the preferences; it is on without them.
    if (content_.IsEmpty() || !handler_) return;
    if (PreferenceOr(PrefInt::ClientPull, 1) == 0) return;
    PageProperties* page = content_.GetPage();
    int delay = page->GetRefreshDelay();
    // A refresh without an address (an empty one) loads the page again.
    const UrlHandle* refresh = page->GetRefreshUrl();
    // A negative delay or no refresh address means the page does not refresh.
    if (delay < 0 || !refresh) return;
    // A local file that refreshes itself at once would reload without end.
    if (url_->GetScheme() == kSchemeFile && delay < 2) delay = 2;
    // Cancels before posting, so one refresh at most waits per URL and frame. The delay is in
    // seconds: 5 gives 5000 ms.
    handler_->CancelDelayed(kMsgClientPull, url_->GetId(), static_cast<uint32_t>(frameId_));
    handler_->PostDelayed(kMsgClientPull, url_->GetId(), static_cast<uint32_t>(frameId_),
                          static_cast<uint32_t>(delay) * 1000u);
}

UrlHandle HtmlPageDocument::GetClientPullUrl(uint32_t id) {
    PageProperties* page = content_.GetPage();
    const UrlHandle* refresh = page ? page->GetRefreshUrl() : nullptr;
    // Only a refresh of this very URL id gives an address; anything else gives an empty handle.
    if (!refresh || page->GetRefreshDelay() < 0 || url_.IsEmpty() || url_->GetId() != id) return UrlHandle();
    return refresh->IsEmpty() ? url_ : *refresh;
}

void HtmlPageDocument::Stop(int32_t flag) {
    // An image page cannot be stopped.
    if (ImageUrl()) return;
    // Held back from now on, so no further pictures or referenced URLs start until LoadImages.
    imagesHeldBack_ = true;
    PageProperties* page = content_.GetPage();
    if (handler_) {
        // Loads still running stop reporting to this handler; they are not cancelled here.
        for (const UrlHandle& url : tableLoads_) {
            if (url->GetLoadStatus(true) == kLoadLoading) url->RemoveTarget(handler_);
        }
    }
    if (page && handler_) {
        for (ReferencedUrl* e = page->GetReferencedUrls().First(); e; e = ReferencedUrlList::Next(e)) {
            if (!e->url.IsEmpty() && e->url->GetLoadStatus(true) == kLoadLoading) e->url->RemoveTarget(handler_);
        }
    }
    // A page whose own URL has ended finishes now, even with pictures still missing.
    if (!finished_ && loading_) {
        int status = url_->GetLoadStatus(true);
        if (status == kLoadLoaded || status == kLoadFailed) Finish();
    }
    // Counts restart at zero, so a later LoadImages counts from the first entry again.
    ResetLoadCounts();
    loadingStarted_ = false;
    // Runs one more step for a layout not yet done, now without pictures.
    if (format_.state != kFormatDone) FormatStep(true);
}

int32_t HtmlPageDocument::LoadInlineObjects() {
    // Always gives 0, whether or not loads started.
    LoadImages(false);
    return 0;
}

void HtmlPageDocument::LoadImages(bool later) {
    // Not for a window that shows no images, nor for an image page.
    if (!imagesAllowed_ || ImageUrl()) return;
    imagesHeldBack_ = false;
    // The page's list is walked again from the start; URLs already loaded count done at once.
    ResetLoadCounts();
    if (StartReferencedLoads(true)) {
        loading_ = true;
        finished_ = false;
        // Unless told to wait, the page starts again so its layout takes the pictures.
        if (!later) Start(1, 0, 0);
    }
}

void HtmlPageDocument::CountSingleLoad(const UrlHandle& url) {
    PageProperties* page = content_.GetPage();
    // Both the page's own entries for the URL and the table of waiting URLs are checked, so the
    // load is counted once.
    const int32_t entries = page ? page->CountEntriesForUrl(url->GetId(true)) : 0;
    const bool pending = std::any_of(tableLoads_.begin(), tableLoads_.end(),
                                     [&](const UrlHandle& u) { return u.Record() == url.Record(); });
    // 2 entries with done_ 5 leave done_ 3, so the page is no longer finished until the new data
    // comes.
    if (entries > 0 && done_ >= entries) {
        // Its entries count as done again only when the new data has come,
        // so that the page finishes (and tells its window) after it.
        done_ -= entries;
    } else if (!pending) {
        // Not counted among the page's own loads (held back, or a picture
        // no entry names): counted on its own.
        tableLoads_.push_back(url);
        ++tableStarted_;
    }
    loading_ = true;
    finished_ = false;
    RegisterOnce(kMsgLoadStatus, url->GetId());
    PostProgress(kMsgPageLoadsStarted);
}

bool HtmlPageDocument::ReloadUrl(const UrlHandle& url) {
    // Nothing reloads without content or handler, in a window that shows no images, or on an image
    // page.
    if (url.IsEmpty() || content_.IsEmpty() || !handler_ || !imagesAllowed_ || ImageUrl()) return false;
    CountSingleLoad(url);
    // The request is sent after counting, so its status cannot arrive before the page counts it.
    url->RequestLoad(handler_, url_, false, true, false, false);
    return true;
}

bool HtmlPageDocument::ReloadElementImage(HtmlElement* element) {
    return element && ReloadUrl(element->GetImageUrl());
}

bool HtmlPageDocument::ReloadBackground() {
    return ReloadUrl(GetBackgroundImageUrl());
}

// 1 when the reload was requested.
int32_t HtmlPageDocument::LoadImageUrl(UrlHandle url) {
    return ReloadUrl(url) ? 1 : 0;
}

int32_t HtmlPageDocument::LoadElementImage(HtmlElement* element) {
    if (!element || !handler_ || content_.IsEmpty() || ImageUrl()) return 0;
    const UrlHandle url = element->GetImageUrl();
    if (url.IsEmpty()) return 0;
    // The window may have just let pictures be shown; the page's other
    // pictures stay as they were.
    const bool heldBack = imagesHeldBack_;
    ReadImageMode();
    // The page stays held back if it was before, even when the window now allows automatic
    // loading.
    imagesHeldBack_ = imagesHeldBack_ || heldBack;
    if (!imagesAllowed_) return 0;
    if (!imagesHeldBack_) {
        // A page that loads its pictures (a script gave the IMG a new
        // source): laid out again, its box asks the image table for the
        // address, and the step that places it starts the load.
        if (!layout_) return 0;
        Relayout();
        return 1;
    }
    int32_t started = 0;
    // A loaded picture is only touched, with the current time, so it stays cached; a URL not yet
    // loading for this handler starts.
    if (url->GetLoadStatus(true) == kLoadLoaded) {
        url->Touch(CoarseClockNow(), false);
    } else if (!url->IsLoadingFor(handler_)) {
        RegisterOnce(kMsgLoadStatus, url->GetId());
        const int result = url->StartLoad(handler_, url_, true, false);
        // Only results 0 and -1 count the load as started.
        if (result == 0 || result == -1) {
            CountSingleLoad(url);
            started = 1;
        }
    }
    // The element's boxes take the picture's image number before any data is drawn in them.
    ShowUrlInBoxes(element, url);
    // What has come shows at once: the picture in its box, or the page laid
    // out again around a placeholder that stood without a size.
    OnImageData(url->GetId());
    return started;
}

void HtmlPageDocument::ShowUrlInBoxes(HtmlElement* element, const UrlHandle& url) {
    if (!layout_ || !layout_->Root()) return;
    for (TreeNode* n = layout_->Root(); n; n = n->NextInOrder(false)) {
        auto* box = static_cast<LayoutElement*>(n);
        if (box->Element() != element || box->GetKind() != LayoutElement::kImageBox) continue;
        auto* image = static_cast<ImageBox*>(box);
        // Boxes already showing the picture's number are left alone; the others take the new
        // number, join the image table and repaint.
        const int number = images_->FindImage(element, url).number;
        if (number == image->ImageNumber()) continue;
        image->SetImageNumber(number);
        images_->AddElement(box, url, false);
        InvalidateVisible(box->AbsoluteX(), box->AbsoluteY(), box->AbsoluteX() + box->Width(),
                          box->AbsoluteY() + static_cast<int32_t>(box->Height()));
    }
}

bool HtmlPageDocument::ShowsUnloadedImage(const LayoutElement* box) const {
    if (!box) return false;
    // A placeholder stands for a picture that could not be sized yet.
    if (box->GetKind() == LayoutElement::kAltTextBox) return true;
    if (box->GetKind() != LayoutElement::kImageBox) return false;
    ImageHandle image = images_->ImageByNumber(static_cast<const ImageBox*>(box)->ImageNumber());
    // An image box counts as unloaded when its picture is missing, incomplete or has no frames.
    return image.IsEmpty() || !image->IsComplete() || image->FrameCount() == 0;
}

HtmlElement* HtmlPageDocument::UnloadedImageAt(int32_t x, int32_t y) {
    LayoutElement* box = nullptr;
    HtmlElement* element = LinkElementAt(x, y, &box);
    // Only an IMG with an image URL whose box shows no complete picture.
    if (!element || element->Type() != kTagImg || element->GetImageUrl().IsEmpty()) return nullptr;
    return ShowsUnloadedImage(box) ? element : nullptr;
}

void HtmlPageDocument::PagePointAction(int32_t x, int32_t y) {
    // A click on an unloaded picture loads just that one.
    if (HtmlElement* element = UnloadedImageAt(x, y)) (void)LoadElementImage(element);
}

int32_t HtmlPageDocument::ImagesChanged(int32_t a) {
    if (!layout_ || !imagesAllowed_) return 0;
    // 1 as soon as a loaded URL's image box shows a picture that is missing or has no frames;
    // otherwise 0.
    for (const PageImages::ElementEntry& entry : images_->Entries()) {
        if (!entry.element || entry.element->GetKind() != LayoutElement::kImageBox || entry.url.IsEmpty())
            continue;
        if (entry.url->GetLoadStatus(true) != kLoadLoaded) continue;
        ImageHandle image =
            images_->ImageByNumber(static_cast<const ImageBox*>(entry.element)->ImageNumber());
        if (image.IsEmpty() || image->FrameCount() == 0) return 1;
    }
    return 0;
}

void HtmlPageDocument::RedrawUrl(const UrlHandle& url) {
    if (url.IsEmpty() || !layout_ || !device_) return;
    // Drops the table's picture for the URL, so the redraw uses the current data.
    images_->RefreshUrl(url->GetId());
    images_->RedrawUrl(url->GetId(), *device_, scrollX_, scrollY_, width_, height_, false);
}

void HtmlPageDocument::NotifyUrlChanged(const UrlHandle& url) {
    if (url.IsEmpty() || !layout_ || !layout_->Root()) return;
    // Repaints each link whose href is the same URL record; fields and areas are skipped.
    for (const KeyStop& stop : KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root())) {
        auto* a = stop.control ? nullptr : stop.element->RecordAs<AnchorRecord>();
        if (a && a->href && a->href->Record() == url.Record()) InvalidateLink(stop.element);
    }
}

// --- states ------------------------------------------------------------------

int32_t HtmlPageDocument::IsFormatted() {
    // Only the done state counts as formatted.
    return format_.state == kFormatDone ? 1 : 0;
}

int32_t HtmlPageDocument::NeedsNewFormat() {
    // Compares with the display mode read when the page last started.
    return WindowServices().GetDocumentMode(DeviceWindow()) != displayMode_ ? 1 : 0;
}

int32_t HtmlPageDocument::IsComplete() {
    if (content_.IsEmpty()) return 0;
    // Complete only when the content is and no scripts are blocked.
    return content_->IsComplete() && !content_->HasBlockedScripts() ? 1 : 0;
}

int32_t HtmlPageDocument::GetPendingCount() {
    // Started less done, or 0 when LoadsDone holds.
    return LoadsDone() ? 0 : StartedCount() - DoneCount();
}

void HtmlPageDocument::MarkForNewFormat() {
    // The same state ReleaseLayout gives a done layout, so IsFormatted reads false until the next
    // run.
    format_.state = 2;
}

int32_t HtmlPageDocument::GetFormatPosition() {
    // Packed like PostProgress: 16 bits each.
    return (static_cast<int32_t>(StartedCount() & 0xFFFF) << 16) | (DoneCount() & 0xFFFF);
}

int32_t HtmlPageDocument::SetActive(bool on) {
    if (on && !active_) {
        // Script results come through the handler only while active.
        RegisterOnce(kMsgScriptResult, kScriptRunTag);
        Document::SetActive(true);
        if (!content_.IsEmpty()) content_.GetPage()->LockAll();
        // The load event fires again after every activation, at the next LoadFinished with a done
        // layout.
        loadEventPending_ = true;
    } else if (!on && active_) {
        // Going inactive stops refreshes and all messages before the unload event runs.
        if (handler_) {
            handler_->CancelDelayed(kMsgClientPull, url_->GetId(), static_cast<uint32_t>(frameId_));
            handler_->UnregisterAll(this);
        }
        FireEvent(kEventUnload, 0, 0, 0, 0);
        Document::SetActive(false);
        if (!content_.IsEmpty()) content_.GetPage()->UnlockAll();
    }
    return 0;
}

int HtmlPageDocument::ApplyImageMode(int mode) {
    if (ImageUrl()) return kStartNothing;
    bool heldBefore = imagesHeldBack_;
    ReadImageMode();
    // Only a change of held-back state restarts the page; the returned value is 109 when the
    // restart left a done layout.
    if (heldBefore == imagesHeldBack_) return kStartNothing;
    Start(1, 0, 0);
    return layout_ && format_.state == kFormatDone ? 109 : kStartShown;
}

int HtmlPageDocument::ReleaseData() {
    // A document still in use keeps its data.
    if (useCount_ > 0) return 0;
    ReleaseLayout();
    // What the page gives up is loaded again when it is shown: its images too.
    images_->ReleasePreviousImages();
    if (active_ && !content_.IsEmpty()) content_.GetPage()->UnlockAll();
    DetachScripts();
    // Pointers into the element tree go with it.
    fragmentElement_ = nullptr;
    focusLink_ = nullptr;
    // The content goes last, after everything pointing into it.
    content_ = DocumentContentHandle();
    ResetLoadCounts();
    return 1;
}

void HtmlPageDocument::ReleaseLayout() {
    DropLayout();
    selStart_ = selEnd_ = SelectionEnd();
    searchFragment_ = nullptr;
    // A done layout is marked like MarkForNewFormat so the next start formats again.
    if (format_.state == kFormatDone) format_.state = 2;
}

void HtmlPageDocument::DiscardLayoutState() {
    // Only a pending print job goes; the layout stays.
    print_.reset();
}

uint8_t HtmlPageDocument::FormatToDevice(PaintDevice* device) {
    // 5 without a done layout, content or device; 4 after formatting.
    if (!layout_ || !IsFormatted() || content_.IsEmpty() || !device) return 5;
    // A paged device prints every page of the content in one go.
    if (auto* paged = dynamic_cast<PagedDevice*>(device)) {
        PagePrintJob job(*content_.Get(), *paged);
        while (job.PrintNext()) {
        }
        return 4;
    }
    // Any other device gets a layout of its own view width, run until it is no longer waiting for
    // more, at most 100000 steps; the result is dropped.
    PageLayout other(*device, device->GetViewWidth());
    ::FormatState state;
    for (int i = 0; i < 100000; ++i) {
        if (FormatContentStep(*content_.Get(), other, state) != kFormatLayoutMore) break;
    }
    return 4;
}

uint8_t HtmlPageDocument::PreparePrint(PaintDevice* printer, int32_t firstPage, int32_t selectionOnly) {
    // Any earlier job goes, even when this one fails.
    print_.reset();
    auto* paged = dynamic_cast<PagedDevice*>(printer);
    if (!paged || !layout_ || !IsFormatted() || content_.IsEmpty()) return 5;
    auto job = std::make_unique<PagePrintJob>(*content_.Get(), *paged);
    if (!job->HasLayout()) return 5;
    if (selectionOnly) {
        // From the top of the selection's first text to the bottom of its
        // last, as the printer lays them out.
        if (!selStart_.fragment || !selEnd_.fragment) return 5;
        // The selection's first and last ends in document order, whichever way it was dragged.
        const SelectionEnd& first = selForward_ ? selStart_ : selEnd_;
        const SelectionEnd& last = selForward_ ? selEnd_ : selStart_;
        int32_t top = 0, bottom = 0;
        // Printing starts at the top of the first end's element and stops after the last end's
        // element.
        if (!job->ElementSpan(first.fragment->Element(), top, bottom)) return 5;
        job->SkipTo(top);
        job->StopAfter(last.fragment->Element());
    } else if (firstPage > 1) {
        // firstPage 3 skips two pages.
        job->SkipPages(firstPage - 1);
    }
    // A job with nothing left to print gives 5; a ready one posts kMsgPrintReady and gives 3.
    if (job->Done()) return 5;
    job->SetPageTexts(GetTitle(), GetUrl().GetName());
    print_ = std::move(job);
    if (handler_) handler_->Post(kMsgPrintReady, 0, 0);
    return 3;
}

uint8_t HtmlPageDocument::PrintPage(PaintDevice* printer, int32_t selectionOnly, int32_t spare) {
    // Only the printer the job was prepared for may print it.
    if (!print_ || static_cast<PaintDevice*>(&print_->Printer()) != printer) return 5;
    if (!print_->PrintNext()) {
        print_.reset();
        return 5;
    }
    // The pages printed so far go with the notice; the last page's notice differs and the job is
    // dropped.
    const auto pages = static_cast<uint32_t>(print_->PagesPrinted());
    const bool last = print_->Done();
    if (last) print_.reset();
    if (handler_) handler_->Post(last ? kMsgPrintLastPage : kMsgPrintPageDone, pages, 0);
    return 3;
}

int32_t HtmlPageDocument::SetSize(int32_t width, int32_t height, bool notify, bool quiet) {
    const int32_t oldWidth = width_;
    const int32_t oldHeight = height_;
    Document::SetSize(width, height, notify, quiet);
    // Taller views keep the bottom of the content at the bottom: content 1000 high, height 300,
    // scroll 800 gives 700.
    if (height != oldHeight && layout_) {
        int32_t bottom = GetContentHeight();
        if (scrollY_ + height > bottom && bottom > height) KeepScrollY(bottom - height);
    }
    // A new width formats the page again unless quiet.
    if (width != oldWidth && layout_ && !quiet) {
        MarkForNewFormat();
        Start(1, 0, 0);
    }
    return 0;
}

int32_t HtmlPageDocument::GetContentWidth() {
    return layout_ ? layout_->ContentWidth() : 0;
}

int32_t HtmlPageDocument::GetContentHeight() {
    return layout_ ? layout_->ContentHeight() : 0;
}

const char* HtmlPageDocument::GetTitle() {
    return content_.IsEmpty() ? nullptr : content_->GetTitle();
}

PageProperties* HtmlPageDocument::GetPage() {
    return content_.GetPage();
}

UrlHandle HtmlPageDocument::GetBackgroundImageUrl() {
    PageProperties* page = content_.GetPage();
    return page ? page->GetBodyBackgroundUrl() : UrlHandle();
}

// --- painting ---------------------------------------------------------------

uint8_t HtmlPageDocument::Paint(const RECT& rect) {
    // 2 when nothing could be drawn but the background, 0 after the page painted.
    if (!device_) return 2;
    DeviceRect area{rect.left, rect.top, rect.right, rect.bottom};
    // Until the fragment jump is done the page shows only its background.
    if (!jumpDone_ || !layout_) {
        device_->FillBackground(area);
        return 2;
    }
    if (rect.right > rect.left && rect.bottom > rect.top) {
        // A negative layout background means the device's default.
        int32_t background = layout_->Background();
        if (background >= 0)
            device_->SetBackgroundColor(static_cast<DeviceColor>(background));
        else
            device_->UseDefaultBackground();
        device_->FillBackground(area);
        // Paint's coordinates are in the view; the layout gets document coordinates with the
        // scroll added.
        const PageLayout::LinkPaint links = LinkColours();
        layout_->Paint(*device_, rect.left + scrollX_, rect.top + scrollY_, rect.right + scrollX_,
                       rect.bottom + scrollY_, scrollX_, scrollY_, &links);
        // The link Tab stopped at wears a dotted frame.
        if (focusLink_ && layout_->Root()) {
            for (const KeyStop& stop :
                 KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root())) {
                if (stop.element != focusLink_) continue;
                device_->DrawFrameRect(stop.rect.left - scrollX_, stop.rect.top - scrollY_,
                                       stop.rect.right - stop.rect.left, stop.rect.bottom - stop.rect.top, kPenDot);
            }
        }
        // Images scrolled out of the view are no longer viewed by the window.
        images_->DetachOutside(scrollX_, scrollY_, width_, height_);
    }
    // Painting can be the moment the page is both active and done, so the load event is tried here
    // too.
    LoadFinished();
    return 0;
}

PageLayout::LinkPaint HtmlPageDocument::LinkColours() const {
    PageLayout::LinkPaint links;
    PageProperties* page = content_.GetPage();
    // The page's own colours first; what it leaves unset the user's
    // preferences give, when they colour links at all.
    const int32_t pageLink = page ? page->GetLinkColour() : -1;
    const int32_t pageVisited = page ? page->GetVisitedLinkColour() : -1;
    // The page's own colour wins; the preference colour applies only when it is switched on, and
    // otherwise the link keeps the LinkPaint default.
    if (pageLink != -1)
        links.link = static_cast<DeviceColor>(pageLink);
    else if (g_preferences && g_preferences->Get(PrefInt::LinkColorOn))
        links.link = static_cast<DeviceColor>(g_preferences->GetLinkColor());
    // Visited links fall back to the link colour chosen above.
    if (pageVisited != -1)
        links.visited = static_cast<DeviceColor>(pageVisited);
    else if (g_preferences && g_preferences->Get(PrefInt::VisitedColorOn))
        links.visited = static_cast<DeviceColor>(g_preferences->GetVisitedLinkColor());
    else
        links.visited = links.link;
    links.visitedUnderline = PreferenceOr(PrefInt::VisitedUnderline, 0) != 0;
    links.visitedStrikeOut = PreferenceOr(PrefInt::VisitedStrikethrough, 0) != 0;
    // Visited state is judged against the current coarse time.
    links.isVisited = [](const HtmlElement* anchor, void*) {
        return anchor->IsVisitedLink(CoarseClockNow());
    };
    return links;
}

void HtmlPageDocument::RefreshLayout() {
    // The whole window is repainted, then plug-ins, refresh and media start as after formatting.
    if (DeviceWindow()) InvalidateRect(DeviceWindow(), nullptr, TRUE);
    AfterFormat();
}

// --- links ------------------------------------------------------------------

HtmlElement* HtmlPageDocument::LinkElementAt(int32_t x, int32_t y, LayoutElement** box) {
    if (!layout_ || !layout_->Root()) return nullptr;
    // View point plus scroll gives the document point; box gets the hit leaf even when no element
    // is found above it.
    LayoutElement* hit = layout_->Root()->ElementAt(x + scrollX_, y + scrollY_);
    if (box) *box = hit;
    for (LayoutElement* e = hit; e; e = e->Parent()) {
        if (HtmlElement* element = e->Element()) return element;
    }
    return nullptr;
}

HtmlElement* HtmlPageDocument::ElementAtPoint(int32_t x, int32_t y) {
    return LinkElementAt(x, y, nullptr);
}

FormSubmission* HtmlPageDocument::SubmitAtPoint(int32_t x, int32_t y, HtmlElement* element) {
    LayoutElement* box = nullptr;
    if (!element) element = LinkElementAt(x, y, &box);
    if (!element || !layout_ || !layout_->Root()) return nullptr;
    // The point inside an image button, for its two coordinate pairs.
    int32_t left = 0, top = 0;
    // Box positions are relative to their parents, so summing up the chain gives the box's
    // document position.
    for (LayoutElement* b = box; b; b = b->Parent()) left += b->X(), top += b->Y();
    // The point inside the box: view point 120,80 with scroll 0,300 and box at 100,350 gives
    // 20,30. Without a box, when the caller gave the element, 0,0.
    const int32_t inX = box ? x + scrollX_ - left : 0, inY = box ? y + scrollY_ - top : 0;
    // The submission is handed to the caller, who then owns it.
    return MakeFormSubmission(element, GetUrl(), layout_->Root(), static_cast<int16_t>(inX), static_cast<int16_t>(inY))
        .release();
}

HtmlElement* HtmlPageDocument::MapAreaAt(HtmlElement* image, int32_t x, int32_t y, UrlHandle& url) {
    // "#name" names a MAP of this page.
    HtmlElement* map = content_.IsEmpty() ? nullptr : MapOfImage(image, content_->Root());
    if (!map) return nullptr;
    // The first area that holds the point; failing that, the default one.
    HtmlElement* fallback = nullptr;
    // Walks the elements inside the MAP in document order, so nested AREAs count too.
    for (HtmlElement* e = map->NextInOrder(); e && map->Contains(e); e = e->NextInOrder()) {
        auto* area = e->Type() == kTagArea ? e->RecordAs<AreaRecord>() : nullptr;
        if (!area) continue;
        // A default area with a link is kept as the fallback; a later one replaces an earlier one.
        if (area->shape == 0) {
            if (!area->noHref && !area->GetHref().IsEmpty()) fallback = e;
            continue;
        }
        // The first non-default area that holds the point gives its link through url.
        if (area->HitTest(x, y, url)) return e;
    }
    // Nothing hit: the fallback's link, or null and url untouched.
    if (fallback) url = fallback->RecordAs<AreaRecord>()->GetHref();
    return fallback;
}

HtmlPageDocument::PointLink HtmlPageDocument::LinkAt(int32_t x, int32_t y) {
    PointLink link;
    LayoutElement* box = nullptr;
    HtmlElement* element = LinkElementAt(x, y, &box);
    if (!element) return link;
    PageProperties* page = content_.GetPage();
    // The page's base target, when it names one, stands in for links without a TARGET.
    const char* baseTarget = page && !page->GetTargetName().empty() ? page->GetTargetName().c_str() : nullptr;
    int32_t inX = 0, inY = 0;
    // The image's own box, found up the chain from the hit box, gives the point inside it.
    if (element->Type() == kTagImg) {
        // The point inside the image: less the place of the image's box.
        while (box && box->Element() != element) box = box->Parent();
        inX = x + scrollX_ - (box ? box->AbsoluteX() : 0);
        inY = y + scrollY_ - (box ? box->AbsoluteY() : 0);
        UrlHandle href;
        if (HtmlElement* area = MapAreaAt(element, inX, inY, href)) {
            auto* r = area->RecordAs<AreaRecord>();
            link.element = area;
            link.url = href;
            link.target = r->target.IsSet() ? r->target.Get() : baseTarget;
            return link;
        }
    }
    // No map area hit: the nearest A with an href above the element.
    HtmlElement* anchor = EnclosingAnchor(element);
    if (!anchor) return link;
    auto* a = anchor->RecordAs<AnchorRecord>();
    link.element = anchor;
    link.url = *a->href;
    link.target = a->target.IsSet() ? a->target.Get() : baseTarget;
    link.fragment = a->fragment.Get();
    // An IMG inside a link keeps the point inside it, used by ISMAP.
    if (element->Type() == kTagImg) {
        auto* image = element->RecordAs<ImageRecord>();
        link.ismap = image && image->isMap;
        link.mapX = inX;
        link.mapY = inY;
    }
    return link;
}

std::string HtmlPageDocument::PointLink::IsmapName() const {
    char point[24];
    // The point is appended as "?x,y": the name with 12,34 gives name?12,34.
    std::snprintf(point, sizeof point, "?%d,%d", static_cast<int>(mapX), static_cast<int>(mapY));
    const char* name = url.GetName();
    return std::string(name ? name : "") + point;
}

const char* HtmlPageDocument::DescribePoint(int32_t x, int32_t y, HtmlElement** element, const char** fragment,
                                            int32_t* ismap) {
    // Every out parameter is cleared first, so a miss leaves nothing behind.
    if (element) *element = nullptr;
    if (fragment) *fragment = nullptr;
    if (ismap) *ismap = 0;
    PointLink link = LinkAt(x, y);
    if (!link.element || link.url.IsEmpty()) return nullptr;
    if (element) *element = link.element;
    if (link.ismap) {
        if (ismap) *ismap = 1;
        // The string lives in linkBuffer_, valid until the next call that writes it.
        linkBuffer_ = link.IsmapName();
        return linkBuffer_.c_str();
    }
    auto* a = link.element->RecordAs<AnchorRecord>();
    // With DisplayLinkTitle on, as without preferences, a TITLE is shown instead of the address.
    if (a && PreferenceOr(PrefInt::DisplayLinkTitle, 1) && a->title.IsSet()) return a->title.Get();
    if (fragment) *fragment = link.fragment;
    linkBuffer_ = PageUrls::FullName(link.url);
    return linkBuffer_.c_str();
}

UrlHandle HtmlPageDocument::ActivateAtPoint(int32_t x, int32_t y, LinkHit* hit) {
    PointLink link = LinkAt(x, y);
    if (!link.element || link.url.IsEmpty()) return UrlHandle();
    if (hit) {
        hit->element = link.element;
        // The target is copied, cut to the buffer's size.
        std::snprintf(hit->target, sizeof hit->target, "%s", link.target ? link.target : "");
    }
    UrlHandle url = link.url;
    // An ISMAP link becomes the page's URL for the name with the point appended.
    if (link.ismap) {
        PageProperties* page = content_.GetPage();
        url = page ? page->FindUrl(nullptr, link.IsmapName().c_str()) : UrlHandle();
        return url;
    }
    // A link to a place of this very page only scrolls.
    if (url.Record() == url_.Record() && url.GetFragment() && *url.GetFragment()) {
        JumpToFragment(url.GetFragment());
    }
    return url;
}

// --- keyboard stops -----------------------------------------------------------

int32_t HtmlPageDocument::MoveLinkFocus(bool forward, RECT* focus) {
    if (!layout_ || !layout_->Root()) return 0;
    const std::vector<KeyStop> stops =
        KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root());
    if (stops.empty()) return 0;
    // From the field of this page that has the keyboard, else from the link.
    FormControl* typing = FormControlOfWindow(GetFocus());
    const int count = static_cast<int>(stops.size());
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i) {
        const bool here = typing ? stops[i].control == typing : focusLink_ && stops[i].element == focusLink_;
        if (here) at = i;
    }
    const int next = NextStop(at, count, forward);
    // Wrapped: forward at 4 of 5 gives 0. A single stop always wraps.
    const bool wrapped = at >= 0 && (forward ? next <= at : next >= at);
    const KeyStop& stop = stops[next];
    // A field stop clears the link mark; a link stop marks the link.
    MarkLink(stop.control ? nullptr : stop.element);
    if (stop.control) {
        // A field not painted yet gets its place first.
        stop.control->Position(stop.rect.left - scrollX_, stop.rect.top - scrollY_, true);
        stop.control->Focus();
    }
    // A button the keyboard reached is the default button, and only that one.
    for (const KeyStop& other : stops) {
        // Only field stops have a control, so link stops give type 0 and never reach the button
        // call.
        const int type = other.control ? other.element->GetFormFieldType() : 0;
        if (type == kFieldSubmit || type == kFieldReset || type == kFieldButton)
            other.control->MakeDefaultButton(other.control == stop.control);
    }
    if (focus) *focus = stop.rect;
    // kLinkFocusWrapped tells the caller the stops went round; 1 otherwise.
    return wrapped ? kLinkFocusWrapped : 1;
}

UrlHandle HtmlPageDocument::SelectAdjacentLink(bool forward, RECT* focus, LinkHit* hit) {
    if (!layout_ || !layout_->Root()) return UrlHandle();
    std::vector<KeyStop> links = KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root());
    // Fields are dropped: only links and areas.
    links.erase(std::remove_if(links.begin(), links.end(), [](const KeyStop& s) { return s.control != nullptr; }),
                links.end());
    if (links.empty()) return UrlHandle();
    const int count = static_cast<int>(links.size());
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i) {
        if (focusLink_ && links[i].element == focusLink_) at = i;
    }
    const KeyStop& stop = links[NextStop(at, count, forward)];
    MarkLink(stop.element);
    if (focus) *focus = stop.rect;
    // The returned URL and hit are those of the newly marked link.
    return FocusedLinkUrl(hit);
}

int32_t HtmlPageDocument::SelectAdjacentText(bool headings, bool forward, RECT* focus) {
    if (!layout_ || !layout_->Root()) return 0;
    std::vector<LayoutElement*> texts;
    CollectText(layout_->Root(), texts);
    // Runs of fragments of one element (one heading): first and last index.
    struct Run {
        int first, last;
    };
    std::vector<Run> runs;
    HtmlElement* previous = nullptr;
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        // With headings each run is the text of one heading; without, of one element. Fragments
        // with no owner or no text end a run.
        HtmlElement* owner = headings ? EnclosingHeading(texts[i]) : ElementOfText(texts[i]);
        if (!owner || texts[i]->TextLength() <= 0) {
            previous = nullptr;
            continue;
        }
        // Fragments 0 and 1 in one H1, 2 outside, 3 in an H2 give runs {0,1} and {3,3}.
        if (owner == previous && !runs.empty())
            runs.back().last = i;
        else
            runs.push_back({i, i});
        previous = owner;
    }
    if (runs.empty()) return 0;
    // From the run the selection begins in; before the first one without.
    const int count = static_cast<int>(runs.size());
    int at = -1;
    // The selection's first end in document order decides where it is.
    const int selected = selStart_.fragment ? IndexOf(texts, selForward_ ? selStart_.fragment : selEnd_.fragment) : -1;
    for (int i = 0; i < count && at < 0 && selected >= 0; ++i) {
        if (selected >= runs[i].first && selected <= runs[i].last) at = i;
    }
    if (at < 0 && selected >= 0) {
        // A selection between runs: forward from the last run before it,
        // backward from the first run after it.
        int after = 0;
        while (after < count && runs[after].first < selected) ++after;
        // A selection at fragment 2 of the runs above gives after 1: forward from run 0 to run 1,
        // backward from run 1 to run 0.
        at = forward ? after - 1 : (after < count ? after : -1);
    }
    // With no selection, forward takes the first run and backward the last.
    const Run& run = runs[NextStop(at, count, forward)];
    ClearSelection();
    selStart_ = {texts[run.first], 0};
    selEnd_ = {texts[run.last], texts[run.last]->TextLength()};
    selForward_ = true;
    RepaintSelection();
    if (focus) {
        // The focus rectangle is the union of the run's fragments.
        RECT r = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int i = run.first; i <= run.last; ++i) {
            LayoutElement* t = texts[i];
            r.left = std::min<LONG>(r.left, t->AbsoluteX());
            r.top = std::min<LONG>(r.top, t->AbsoluteY());
            r.right = std::max<LONG>(r.right, t->AbsoluteX() + t->Width());
            r.bottom = std::max<LONG>(r.bottom, t->AbsoluteY() + static_cast<int32_t>(t->Height()));
        }
        *focus = r;
    }
    return 1;
}

UrlHandle HtmlPageDocument::FocusedLinkUrl(LinkHit* hit) {
    auto* a = focusLink_ ? focusLink_->RecordAs<AnchorRecord>() : nullptr;
    auto* area = focusLink_ && !a ? focusLink_->RecordAs<AreaRecord>() : nullptr;
    // An A with an href gives its link; an AREA its link; otherwise nothing.
    const UrlHandle url = a && a->href ? *a->href : area ? area->GetHref() : UrlHandle();
    if (url.IsEmpty()) return UrlHandle();
    if (hit) {
        PageProperties* page = content_.GetPage();
        const OwnedText& own = a ? a->target : area->target;
        // The link's own TARGET, else the page's base target, else empty.
        const char* target = own.IsSet()                              ? own.Get()
                             : page && !page->GetTargetName().empty() ? page->GetTargetName().c_str()
                                                                      : "";
        hit->element = focusLink_;
        hit->fragment = a ? a->fragment.Get() : nullptr;
        std::snprintf(hit->target, sizeof hit->target, "%s", target);
    }
    return url;
}

UrlHandle HtmlPageDocument::ActivateFocused(LinkHit* hit) {
    LinkHit own;
    // Without a caller's hit a local one is used, since the fragment is needed for the jump.
    if (!hit) hit = &own;
    UrlHandle url = FocusedLinkUrl(hit);
    // A link to a place of this very page only scrolls.
    if (!url.IsEmpty() && url.Record() == url_.Record() && hit->fragment && *hit->fragment)
        JumpToFragment(hit->fragment);
    return url;
}

void HtmlPageDocument::MarkLink(HtmlElement* anchor) {
    HtmlElement* before = focusLink_;
    focusLink_ = anchor;
    // Old and new link repaint only when the mark moved.
    if (before != focusLink_) {
        InvalidateLink(before);
        InvalidateLink(focusLink_);
    }
    // Marking a link gives the view the keyboard, so Tab continues in it.
    if (anchor && DeviceWindow() && GetFocus() != DeviceWindow()) SetFocus(DeviceWindow());
}

void HtmlPageDocument::RefocusField() {
    // The control saved for refocusing is taken once, whether or not it is focused.
    FormControl* control = savedControls_.TakeRefocus();
    if (!control || !layout_ || !layout_->Root()) return;
    // Unless the user has put the keyboard elsewhere meanwhile: hiding the
    // field gave it to the view, or the window's frame took it.
    const HWND focus = GetFocus();
    // The field takes the keyboard only when it is still in the view or one of its children, or
    // when no window has it.
    if (focus && focus != DeviceWindow() && !IsChild(focus, DeviceWindow())) return;
    for (const KeyStop& stop : KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root())) {
        if (stop.control != control) continue;
        control->Position(stop.rect.left - scrollX_, stop.rect.top - scrollY_, true);
        control->Focus();
        return;
    }
}

void HtmlPageDocument::InvalidateLink(HtmlElement* anchor) {
    if (!anchor || !layout_ || !layout_->Root()) return;
    for (const KeyStop& stop : KeyStopsOf(layout_->Root(), content_.IsEmpty() ? nullptr : content_->Root())) {
        // Repainted one pixel larger on every side.
        if (stop.element == anchor)
            InvalidateVisible(stop.rect.left - 1, stop.rect.top - 1, stop.rect.right + 1, stop.rect.bottom + 1);
    }
}

uint8_t HtmlPageDocument::GetCursorKind(int32_t x, int32_t y) {
    LayoutElement* box = nullptr;
    HtmlElement* element = LinkElementAt(x, y, &box);
    // 0 on empty ground; inputs: submit 1, reset 2, button 9, image button 1 once its picture is
    // there.
    if (!element) return 0;
    if (element->Type() == kTagInput) {
        switch (element->GetFormFieldType()) {
            case kFieldSubmit:
                return 1;
            // An image button submits once its picture is there.
            case kFieldImage:
                return ShowsUnloadedImage(box) ? 0 : 1;
            case kFieldReset:
                return 2;
            case kFieldButton:
                return 9;
            default:
                break;
        }
    }
    // 3 over a link, 7 over an unloaded picture, 0 otherwise.
    PointLink link = LinkAt(x, y);
    if (link.element && !link.url.IsEmpty()) return 3;
    return UnloadedImageAt(x, y) ? 7 : 0;
}

int32_t HtmlPageDocument::FirstLinkTextLength() {
    if (content_.IsEmpty() || !content_->Root()) return 0;
    for (TreeNode* n = content_->Root(); n; n = n->NextInOrder(false)) {
        auto* e = static_cast<HtmlElement*>(n);
        if (e->Type() != kTagA) continue;
        HtmlElement* text = e->FirstChild();
        const char* t = text ? text->GetText() : nullptr;
        // Links whose first child's text is empty or starts with x, X or * are skipped; the first
        // other one gives the length.
        if (!t || !*t || *t == 'x' || *t == 'X' || *t == '*') continue;
        return static_cast<int32_t>(std::strlen(t));
    }
    return 0;
}

UrlHandle HtmlPageDocument::FindLinkUrlByText(const char* name) {
    if (!name || content_.IsEmpty() || !content_->Root()) return UrlHandle();
    for (TreeNode* n = content_->Root(); n; n = n->NextInOrder(false)) {
        auto* e = static_cast<HtmlElement*>(n);
        if (e->Type() != kTagA) continue;
        auto* a = e->RecordAs<AnchorRecord>();
        HtmlElement* text = e->FirstChild();
        const char* t = text ? text->GetText() : nullptr;
        // Exact match against the first child's text; the first A with an href wins.
        if (a && a->href && t && std::strcmp(t, name) == 0) return *a->href;
    }
    return UrlHandle();
}

// --- fragments ----------------------------------------------------------------

bool HtmlPageDocument::ScrollToElement(HtmlElement* element) {
    if (!element || !layout_ || !layout_->Root()) return false;
    int count = 0;
    // FindFor needs a zeroed count on every call.
    LayoutElement* box = layout_->Root()->FindFor(element, count);
    // A named anchor without a box of its own is found by what follows it.
    for (TreeNode* n = element; !box && n; n = n->NextInOrder(false)) {
        count = 0;
        box = layout_->Root()->FindFor(static_cast<HtmlElement*>(n), count);
    }
    if (!box) return false;
    int32_t y = box->AbsoluteY();
    // The scroll is kept before the window scrolls by the distance.
    int32_t dy = y - scrollY_;
    KeepScrollY(y);
    if (dy != 0) WindowServices().ScrollViewVertically(DeviceWindow(), dy);
    return true;
}

// The page moved itself: the document of its window scrolls from here too
// (the view's keys, its scroll bar and the next jump start from it).
void HtmlPageDocument::KeepScrollY(int32_t y) {
    scrollY_ = y;
    // Calls the base Document setter, so HtmlDocument's override does not run; only when this is
    // the page its owner shows.
    if (owner_ && owner_->Page() == this) owner_->Document::SetScrollY(y);
}

bool HtmlPageDocument::TryFragmentJump() {
    // With no fragment or content the jump counts as done.
    if (fragmentName_.empty() || content_.IsEmpty()) {
        jumpDone_ = true;
        return false;
    }
    if (!fragmentElement_) fragmentElement_ = content_->FindElementByName(fragmentName_.c_str());
    if (!fragmentElement_) return false;
    // A named element not yet closed waits until it is, or the layout is done.
    if (!content_->IsElementClosed(fragmentElement_) && format_.state != kFormatDone) return false;
    if (ScrollToElement(fragmentElement_)) {
        jumpDone_ = true;
        return true;
    }
    return false;
}

void HtmlPageDocument::JumpToFragment(const char* name) {
    std::string wanted = name ? name : "";
    // The current node keeps the scroll to return to.
    if (currentFragment_) currentFragment_->position = scrollY_;
    // The same name again only scrolls to it.
    if (currentFragment_ && currentFragment_->name == wanted && !wanted.empty()) {
        MoveInHistory(currentFragment_);
        return;
    }
    auto* next = currentFragment_ ? static_cast<FragmentNode*>(currentFragment_->Next()) : nullptr;
    // The next node with the name is reused, as going forward.
    if (next && next->name == wanted) {
        MoveInHistory(next);
        return;
    }
    // Otherwise the nodes after the current one go and a new one is appended.
    if (currentFragment_) currentFragment_->DeleteFollowing();
    auto* node = new FragmentNode;
    node->name = wanted;
    node->AppendTo(fragments_);
    MoveInHistory(node);
}

void HtmlPageDocument::MoveInHistory(FragmentNode* node) {
    currentFragment_ = node;
    fragmentName_ = node->name;
    fragmentElement_ = nullptr;
    if (!node->name.empty() && !content_.IsEmpty())
        fragmentElement_ = content_->FindElementByName(node->name.c_str());
    int32_t before = scrollY_;
    // Without the element, or a box for it, the node's kept position is used.
    if (!fragmentElement_ || !ScrollToElement(fragmentElement_)) {
        KeepScrollY(node->position);
        if (scrollY_ != before) WindowServices().ScrollViewVertically(DeviceWindow(), scrollY_ - before);
    }
    jumpDone_ = true;
    // A changed scroll repaints the whole window.
    if (scrollY_ != before && DeviceWindow()) InvalidateRect(DeviceWindow(), nullptr, TRUE);
}

int32_t HtmlPageDocument::CanGoBackInside() {
    return currentFragment_ && currentFragment_->Prev() ? 1 : 0;
}

int32_t HtmlPageDocument::CanGoForwardInside() {
    return currentFragment_ && currentFragment_->Next() ? 1 : 0;
}

int HtmlPageDocument::GoBackInside() {
    // 106 when there is nothing to go back to; 102 after the move.
    if (!CanGoBackInside()) return 106;
    currentFragment_->position = scrollY_;
    MoveInHistory(static_cast<FragmentNode*>(currentFragment_->Prev()));
    return 102;
}

int HtmlPageDocument::GoForwardInside() {
    if (!CanGoForwardInside()) return 106;
    currentFragment_->position = scrollY_;
    MoveInHistory(static_cast<FragmentNode*>(currentFragment_->Next()));
    return 102;
}

// --- selection and search -------------------------------------------------------

HtmlPageDocument::SelectionEnd HtmlPageDocument::TextPositionAt(int32_t x, int32_t y) {
    SelectionEnd end;
    if (!layout_ || !layout_->Root() || !device_) return end;
    int index = 0;
    int32_t offset = 0;
    LayoutElement* leaf = layout_->Root()->CharacterAt(*device_, x + scrollX_, y + scrollY_, true, index, offset);
    if (leaf && leaf->GetKind() == LayoutElement::kTextFragment) {
        end.fragment = leaf;
        // The character index is clamped to the fragment's text.
        end.offset = std::max(0, std::min(index, leaf->TextLength()));
    }
    return end;
}

void HtmlPageDocument::RepaintSelection() {
    // The whole window repaints without erasing.
    if (DeviceWindow()) InvalidateRect(DeviceWindow(), nullptr, FALSE);
}

void HtmlPageDocument::SelectAll() {
    if (!layout_ || !layout_->Root()) return;
    ClearSelection();
    std::vector<LayoutElement*> texts;
    CollectText(layout_->Root(), texts);
    if (texts.empty()) return;
    // From the first character of the first text to the end of the last.
    selStart_ = {texts.front(), 0};
    selEnd_ = {texts.back(), texts.back()->TextLength()};
    selForward_ = true;
    RepaintSelection();
}

void HtmlPageDocument::ClearSelection() {
    if (selStart_.fragment && selEnd_.fragment) RepaintSelection();
    selStart_ = selEnd_ = SelectionEnd();
}

void HtmlPageDocument::BeginSelection(int32_t x, int32_t y) {
    if (!layout_) return;
    ClearSelection();
    selStart_ = TextPositionAt(x, y);
}

void HtmlPageDocument::ExtendSelection(int32_t x, int32_t y) {
    if (!selStart_.fragment) return;
    SelectionEnd end = TextPositionAt(x, y);
    if (!end.fragment) return;
    selEnd_ = end;
    // In one fragment the offsets decide the direction; otherwise document order.
    if (selEnd_.fragment == selStart_.fragment)
        selForward_ = selEnd_.offset >= selStart_.offset;
    else
        selForward_ = selStart_.fragment->IsBefore(selEnd_.fragment);
    RepaintSelection();
}

int32_t HtmlPageDocument::GetSelectionSize() {
    if (!selStart_.fragment || !selEnd_.fragment || !layout_) return 0;
    int32_t total;
    if (selStart_.fragment == selEnd_.fragment) {
        // Selected right to left the end lies before the start: the size is
        // the distance either way.
        total = std::abs(selEnd_.offset - selStart_.offset);
    } else {
        std::vector<LayoutElement*> texts;
        CollectText(layout_->Root(), texts);
        const SelectionEnd& first = selForward_ ? selStart_ : selEnd_;
        const SelectionEnd& last = selForward_ ? selEnd_ : selStart_;
        int a = IndexOf(texts, first.fragment);
        int b = IndexOf(texts, last.fragment);
        if (a < 0 || b < 0 || a > b) return 0;
        // Fragments of length 5, 4, 3 with start offset 2 and end offset 1 give 4 + 6 + 1 = 11,
        // and 21 returned.
        total = texts[a]->TextLength() + 1 - first.offset;
        for (int i = a + 1; i < b; ++i) total += texts[i]->TextLength() + 2;
        total += last.offset;
    }
    // 0 for an empty selection.
    return total > 0 ? total + 10 : 0;
}

int32_t HtmlPageDocument::CopySelection(char* buffer, int32_t size) {
    if (!buffer || size <= 0) return 0;
    // The buffer is always terminated, even when nothing is copied.
    buffer[0] = '\0';
    if (!selStart_.fragment || !selEnd_.fragment || !layout_) return 0;
    std::string out;
    const SelectionEnd& first = selForward_ ? selStart_ : selEnd_;
    const SelectionEnd& last = selForward_ ? selEnd_ : selStart_;
    // One fragment: the text between the offsets, either direction.
    if (first.fragment == last.fragment) {
        int from = std::min(first.offset, last.offset);
        int to = std::max(first.offset, last.offset);
        out.assign(first.fragment->TextPointer() + from, static_cast<size_t>(to - from));
    } else {
        std::vector<LayoutElement*> texts;
        CollectText(layout_->Root(), texts);
        int a = IndexOf(texts, first.fragment);
        int b = IndexOf(texts, last.fragment);
        if (a < 0 || b < 0 || a > b) return 0;
        for (int i = a; i <= b; ++i) {
            LayoutElement* t = texts[i];
            int from = i == a ? first.offset : 0;
            int to = i == b ? last.offset : t->TextLength();
            // A line break goes between fragments with different parents.
            if (i > a && t->Parent() != texts[i - 1]->Parent()) out += "\r\n";
            if (to > from) out.append(t->TextPointer() + from, static_cast<size_t>(to - from));
        }
    }
    // The caller sized the buffer; never write past it.
    size_t n = std::min(out.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, out.data(), n);
    buffer[n] = '\0';
    return 1;
}

int32_t HtmlPageDocument::FindText(const char* text, int32_t length, bool forward, bool caseSensitive,
                                   bool wholeWord, bool continueSearch, RECT* found) {
    if (!text || length <= 0 || !layout_ || !layout_->Root()) return 0;
    std::vector<LayoutElement*> texts;
    CollectText(layout_->Root(), texts);
    if (texts.empty()) return 0;
    // Without case, each byte is compared lowered.
    auto same = [caseSensitive](char a, char b) {
        return caseSensitive ? a == b
                             : std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    auto matchAt = [&](LayoutElement* t, int at) {
        // A match must lie wholly inside one fragment.
        if (at < 0 || at + length > t->TextLength()) return false;
        const char* s = t->TextPointer();
        for (int i = 0; i < length; ++i) {
            if (!same(s[at + i], text[i])) return false;
        }
        if (wholeWord) {
            // Whole words need no letter or digit before or after.
            if (at > 0 && std::isalnum(static_cast<unsigned char>(s[at - 1]))) return false;
            if (at + length < t->TextLength() && std::isalnum(static_cast<unsigned char>(s[at + length]))) return false;
        }
        return true;
    };
    const int n = static_cast<int>(texts.size());
    int startIndex = forward ? 0 : n - 1;
    // Backward starts at the last place a match could begin.
    int startOffset = forward ? 0 : texts[n - 1]->TextLength() - length;
    bool fromBeginning = true;
    if (continueSearch && searchFragment_) {
        int i = IndexOf(texts, searchFragment_);
        if (i >= 0) {
            startIndex = i;
            // A continued search starts one past the last match, in the search direction.
            startOffset = forward ? searchOffset_ + 1 : searchOffset_ - 1;
            fromBeginning = false;
        }
    }
    // A continued search that fails runs once more from the beginning, or end.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = startIndex; forward ? i < n : i >= 0; i += forward ? 1 : -1) {
            LayoutElement* t = texts[i];
            int from = i == startIndex ? startOffset : (forward ? 0 : t->TextLength() - length);
            for (int at = from; forward ? at + length <= t->TextLength() : at >= 0; at += forward ? 1 : -1) {
                if (!matchAt(t, at)) continue;
                searchFragment_ = t;
                searchOffset_ = at;
                if (found) {
                    int32_t left = 0, right = 0;
                    if (device_)
                        // The whole match: the range's end is the boundary after its last character.
                        static_cast<TextFragment*>(t)->MeasureRange(*device_, at, at + length, left, right);
                    found->left = t->AbsoluteX() + left;
                    found->right = t->AbsoluteX() + right;
                    // The found rectangle is the fragment's height less one pixel at top and
                    // bottom.
                    found->top = t->AbsoluteY() + 1;
                    found->bottom = found->top + static_cast<int32_t>(t->Height()) - 2;
                }
                return 1;
            }
        }
        if (fromBeginning) break;
        // Not found after the last match: once more from the start (end).
        fromBeginning = true;
        startIndex = forward ? 0 : n - 1;
        startOffset = forward ? 0 : texts[n - 1]->TextLength() - length;
    }
    return 0;
}
