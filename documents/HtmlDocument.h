// The document a window's history holds for every HTML URL. It owns the
// parsed content of its URL and shows it either as one laid-out page
// (through an HtmlPageDocument) or, when the page is a frame set and frames
// are enabled, as a tree of frames with documents of their own. Most
// document operations pass to the page, to the frame tree or to the active
// frame.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ListNode.h"
#include "documents/Document.h"
#include "html/DocumentContent.h"
#include "html/ElementRecords.h"

class FrameNode;
class HtmlPageDocument;

class HtmlDocument : public Document {
public:
    HtmlDocument(PaintDevice* device, MessageHandler* handler, const UrlHandle& url, int32_t width, int32_t height,
                 int32_t frameId);
    ~HtmlDocument() override;

    // --- the document's own ---------------------------------------------------
    void DiscardView();
    void ShowView();
    void GoToFragment(const UrlHandle& url);
    // The content is a frame set (so the view must be built anew when
    // frames are shown).
    bool ContentIsFrameSet() const;
    HtmlPageDocument* Page() const { return page_; }
    FrameNode* FrameRoot() const { return frameRoot_; }
    FrameNode* ActiveFrame() const { return activeFrame_; }
    // The frame that has the keyboard; with FRAMES SHOW ACTIVE on, the old
    // one loses its highlight and the new one gets it.
    void SetActiveFrame(FrameNode* frame);
    Document* GetActiveFrameDocument();
    // The next frame (the previous one when backwards) of this frame set in
    // tree order becomes the active one, from the last to the first and
    // round again; the first one when none was. Null without frames.
    FrameNode* CycleActiveFrame(bool backwards);
    FrameNode* FindFrameByWindow(HWND window);
    // Offers the message to the dialog handling of every frame window (Tab
    // between the controls of the frames); true when one took it.
    bool IsFrameDialogMessage(MSG* message);
    // After the URL with the id arrived: makes the documents of the frames
    // waiting for it, at any depth.
    void LoadFrameUrl(uint32_t urlId);
    // The frame that shows this document when it is in a frame, else null.
    void SetContainerFrame(FrameNode* frame) { containerFrame_ = frame; }
    FrameNode* ContainerFrame() const { return containerFrame_; }
    // The HTML document whose frame shows this one, or null.
    HtmlDocument* EnclosingDocument() const;
    // The window's top HTML document (this one outside frames).
    HtmlDocument* TopHtmlDocument();
    int32_t NextFrameId() { return nextFrameId_++; }
    // Listens for the arrival of a URL a frame waits for.
    void WatchFrameUrl(uint32_t urlId);
    int32_t HistoryIndex() const { return historyIndex_; }
    const DocumentContentHandle& Content() const { return content_; }

    // --- document operations ------------------------------------------------
    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override;
    void ResetToUrl(const UrlHandle& url, int32_t width, int32_t height) override;
    uint8_t GetKind() const override { return kDocHtml; }
    uint8_t Paint(const RECT& rect) override;
    void ReleaseLayout() override;
    void DiscardLayoutState() override;
    uint8_t PreparePrint(PaintDevice* printer, int32_t firstPage, int32_t selectionOnly) override;
    uint8_t PrintPage(PaintDevice* printer, int32_t selectionOnly, int32_t spare) override;
    uint8_t FormatToDevice(PaintDevice* device) override;
    void SetScrollX(int32_t value) override;
    void SetScrollY(int32_t value) override;
    int32_t SetSize(int32_t width, int32_t height, bool notify, bool quiet) override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    const char* DescribePoint(int32_t x, int32_t y, HtmlElement** element, const char** fragment,
                              int32_t* ismap) override;
    UrlHandle ActivateAtPoint(int32_t x, int32_t y, LinkHit* hit) override;
    int32_t MoveLinkFocus(bool forward, RECT* focus) override;
    UrlHandle GetFrameUrlForId(int32_t id) override;
    const char* GetTitle() override;
    uint8_t GetCursorKind(int32_t x, int32_t y) override;
    HtmlElement* ElementAtPoint(int32_t x, int32_t y) override;
    // A press of a submit button or an image button of the page.
    FormSubmission* SubmitAtPoint(int32_t x, int32_t y, HtmlElement* element) override;
    int ReleaseData() override;
    void Stop(int32_t flag) override;
    int32_t ReloadImages(int32_t flag) override;
    int32_t LoadInlineObjects() override;
    // A picture alone: in the page of the active frame, or the page.
    int32_t LoadImageUrl(UrlHandle url) override;
    int32_t LoadElementImage(HtmlElement* element) override;
    void PagePointAction(int32_t x, int32_t y) override;
    void SelectAll() override;
    void ClearSelection() override;
    void BeginSelection(int32_t x, int32_t y) override;
    void ExtendSelection(int32_t x, int32_t y) override;
    int32_t GetSelectionSize() override;
    int32_t CopySelection(char* buffer, int32_t size) override;
    int32_t FindText(const char* text, int32_t length, bool forward, bool caseSensitive, bool wholeWord,
                     bool continueSearch, RECT* found) override;
    UrlHandle ActivateFocused(LinkHit* hit) override;
    UrlHandle SelectAdjacentLink(bool forward, RECT* focus, LinkHit* hit) override;
    int32_t SelectAdjacentText(bool headings, bool forward, RECT* focus) override;
    UrlHandle GetUrlOfFrame(int32_t frameId) override;
    int32_t IsFormatted() override;
    int32_t NeedsNewFormat() override;
    int Start(int32_t reload, int32_t a, int32_t startArg) override;
    int32_t NeedsReload(bool check) override;
    int32_t ImagesChanged(int32_t a) override;
    int32_t IsComplete() override;
    int32_t GetPendingCount() override;
    int32_t SetActive(bool on) override;
    int ApplyImageMode(int mode) override;
    void MarkForNewFormat() override;
    void RepaintAll() override;
    void RedrawUrl(const UrlHandle& url) override;
    int32_t ShowsUrlId(uint32_t id, bool check) override;
    void ShowFrameUrl(int32_t frameId, int32_t a) override;
    void OnUrlLoaded(uint32_t urlId) override;
    void UpdateFrameScrollBars(int32_t frameId) override;
    int32_t HitFrameBorder(int32_t x, int32_t y) override;
    void BeginBorderDrag(int32_t x, int32_t y) override;
    void MoveBorderDrag(int32_t x, int32_t y) override;
    void EndBorderDrag(int32_t x, int32_t y) override;
    int32_t CanGoBackInside() override;
    int32_t CanGoForwardInside() override;
    int GoBackInside() override;
    int GoForwardInside() override;
    Document* FindDocumentByFrameId(int32_t id) override;
    int32_t HasFrames() override { return frameRoot_ ? 1 : 0; }
    int32_t GetFormatPosition() override;
    void StartClientPull(int32_t frameId) override;
    UrlHandle GetClientPullUrl(uint32_t id) override;
    UrlHandle GetBackgroundImageUrl() override;
    void NotifyUrlChanged(const UrlHandle& url) override;
    void ResolveTarget(char* target, int32_t* frameId) override;
    void SetFrameAwaitedUrl(int32_t frameId, const UrlHandle& url) override;
    PageProperties* GetPage() override;
    int32_t GetDocumentProperty(int code, const char** outText, int32_t* outNumber) override;
    void OnLoadStepDone() override;
    UrlHandle GetUrlIfId(uint32_t id, bool check) override;
    int32_t LoadUrlIntoFrameById(int32_t frameId, const UrlHandle& url) override;
    void SetFrameSecondUrl(int32_t frameId, const UrlHandle& url) override;
    // Scripts: events of a plain page go to it (a frame set's frames take
    // their own from their views); a javascript: URL runs in the active
    // frame's page; stopping reaches every frame.
    int32_t FireEvent(int code, int32_t a, int32_t b, int32_t c, int32_t d) override;
    void StopScripts() override;
    int32_t RunScriptUrl(const UrlHandle& url, int32_t a, int32_t b) override;
    // Runs text in this document's window after delay ms (at once below 1);
    // with frames, frameId names the frame whose page runs it (-1: the frame
    // set's own window). Before the view is built the script waits for it.
    // 1 when it was taken.
    int32_t RunScript(const char* text, int32_t delay, int32_t frameId) override;
    // The engine's window object of the frame with the id (of this window).
    intptr_t GetScriptObjectOfFrame(int32_t frameId) override;
    // What the window of the frame with the id gives scripts for a property
    // id: 16 top, 80 window, 91 parent (the window of the frame set that
    // holds the frame), 107 frames; 0 for others.
    intptr_t GetScriptObject(int32_t code, int32_t frameId) override;
    // Requests of the frame set's own window (its load and unload events,
    // scripts run in it) that have not ended yet.
    int PendingScriptRequests() const;
    // The frame set's frames (leaves, in order), for scripts.
    std::vector<int32_t> FrameIds() const;

    // The first parameter of the frame set's delayed script requests.
    static constexpr uint32_t kScriptRequestTag = 0x53524551;

private:
    struct ScriptRequest;
    struct DeferredScript {
        std::string text;
        int32_t delay;
        int32_t frameId;
    };
    // Queues a run of a compiled script or of an event handler in the
    // frame set's window; evaluated at once when the delay is below 1.
    void QueueScriptRequest(ScriptObject script, ScriptObject handler, int32_t delay);
    void EvaluateRequest(ScriptRequest* request);
    void PostRequest(ScriptRequest* request, uint32_t delay);
    void OnScriptRequestMessage(uint32_t serial);
    // Drops the requests not under evaluation (all: those are marked to go
    // when they return).
    void DropScriptRequests();
    void RunDeferredScripts();
    ScriptObject FrameSetWindowObject();

    int Build(int32_t reload, int32_t startArg);
    // The frame after the border at a window point (zoom applied), or null.
    FrameNode* FindBorder(int32_t x, int32_t y);
    void DrawDragBar();
    // This document is shown in the active frame of its window's frame set
    // and the preferences mark that frame.
    bool ShownActive();
    // The document that takes the page operations: the active frame's, or
    // the page.
    Document* Active();
    // Each frame's current document in tree order, at the top level of this
    // tree (nested frame sets are reached through their documents).
    template <typename F>
    void ForEachFrameDocument(F f);

    DocumentContentHandle content_;
    int32_t nextFrameId_ = 1;
    FrameNode* frameRoot_ = nullptr;
    FrameNode* activeFrame_ = nullptr;
    HtmlPageDocument* page_ = nullptr;
    int32_t startArg_ = 0;
    int32_t historyIndex_ = 0;
    int32_t savedPosition_ = -1;
    bool loadPending_ = false;
    FrameNode* containerFrame_ = nullptr;
    FrameNode* dragNode_ = nullptr;
    int32_t dragPosition_ = 0;  // absolute, along the frame set
    NodeList scriptRequests_;   // ScriptRequest
    std::vector<DeferredScript> deferredScripts_;
};
