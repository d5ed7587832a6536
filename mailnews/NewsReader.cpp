#include "mailnews/NewsReader.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "layout/FormControl.h"
#include "layout/PaintDevice.h"
#include "mailnews/NewsArticleLayout.h"
#include "mailnews/NewsArticleText.h"
#include "mailnews/NewsHeaders.h"
#include "mailnews/NewsUrls.h"
#include "net/NewsLoads.h"
#include "net/NntpConnection.h"
#include "net/SniffContent.h"
#include "net/UrlAuthority.h"
#include "net/UrlErrors.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "resources/CoreStringIds.h"
#include "security/SecureNewsConnection.h"

namespace {

constexpr uint32_t kShownNotQuiet = MessageTargetList::kOnlyNotInline | MessageTargetList::kSkipQuiet;

// Attachments decoded from articles: in-memory URL records, kept for the
// run so that their addresses stay good.
class RecordAttachments : public NewsAttachmentStore {
public:
    bool Open(const std::string& url, const std::string&) override {
        UrlRegistry* registry = UrlRegistry::Instance();
        current_ = registry ? registry->Find(nullptr, url.c_str(), nullptr, false) : UrlHandle();
        if (current_.IsEmpty()) return false;
        current_->SetLoadStatus(kLoadLoading);
        return true;
    }
    void Append(const char* bytes, size_t length) override {
        if (!current_.IsEmpty()) (void)current_->AppendData(bytes, static_cast<int32_t>(length));
    }
    void Close() override {
        if (current_.IsEmpty()) return;
        UrlRecord& r = *current_.Record();
        if (r.GetStorage() == kStoredNowhere) r.SetStorage(kStoredInMemory);
        r.GuessKindFromExtension();
        r.FlushData(true);
        (void)r.StoreInCacheFile();
        if (UrlRegistry* registry = UrlRegistry::Instance()) registry->MoveToCacheList(current_);
        kept_.push_back(current_);
        current_ = UrlHandle();
    }

private:
    UrlHandle current_;
    std::vector<UrlHandle> kept_;
};

RecordAttachments& Attachments() {
    static RecordAttachments store;
    return store;
}

// Articles by their Message-ID (apart for secure servers, whose
// attachments are snewsatt), and by the name of the records that hold
// them: an article is read, and its attachments named, once however many
// addresses show it.
struct ArticleStore {
    std::map<std::string, std::shared_ptr<NewsArticleBody>> byId, byName;
};

ArticleStore& Articles() {
    static ArticleStore store;
    return store;
}

const char* Setting(PrefText key) {
    return g_preferences ? g_preferences->Get(key) : nullptr;
}

// One article on its way from the server into its record.
class NewsLoad : public MessageCallback, public NntpReceiver {
public:
    NewsLoad(UrlRecord& record, MessageHandler* handler) : url_(&record, nullptr), handler_(handler) {}
    ~NewsLoad() override { Drop(); }

    // 0, or the error the caller reports.
    int32_t Start(const NewsUrlParts& parts) {
        std::string server = parts.server;
        bool secure = parts.secure;
        if (server.empty()) {
            const char* setting = Setting(PrefText::NewsServer);
            server = setting ? setting : "";
            secure = secure || (g_preferences && g_preferences->Get(PrefInt::SecureNewsServer));
        }
        if (server.empty()) return IDS_NO_NEWS_SERVER;
        UrlAuthority split;
        if (SplitAuthorityText(server, 0, kNewsServerNameMax + 1, split) != AuthoritySplit::kOk)
            return kErrUrlIllegalAddress;
        connection_ = secure ? CreateSecureNewsConnection(handler_, split.host.c_str(), split.port, false)
                             : new NntpConnection(handler_, split.host.c_str(), split.port, false);
        if (!connection_) return kErrNewsNotAvailable;
        if (parts.type == kNewsUrlArticle) {
            connection_->SetGroupArticleRequest(this, parts.group, parts.first);
        } else {
            std::string id = parts.group;
            if (id.front() != '<') id = "<" + id + ">";
            connection_->SetArticleRequest(this, id, 0);
        }
        for (uint32_t m : {kMsgNewsDone, kMsgNewsFailed, kMsgConnectionFailed, kMsgConnectionEnded})
            handler_->Register(this, m, connection_->Serial());
        UrlRecord& r = *url_.Record();
        r.SetContentKind(kKindNewsArticle);
        r.SetLoadStatus(kLoadLoading);
        if (const int32_t refused = connection_->StartRequest()) return refused;
        return 0;
    }

    bool Finished() const { return finished_; }

    void OnArticleLine(const std::string& line) override {
        if (!StillWanted()) return;
        std::string text = line + "\r\n";
        if (!url_->AppendData(text.data(), static_cast<int32_t>(text.size()))) End();
    }

    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override {
        if (!connection_ || p1 != connection_->Serial() || finished_) return;
        if (!StillWanted()) {
            End();
            return;
        }
        UrlRecord& r = *url_.Record();
        if (message == kMsgNewsDone) {
            r.SetContentKind(kKindNewsArticle);
            End();
            r.FlushData(true);
            return;
        }
        int32_t error = static_cast<int32_t>(p2);
        if (message == kMsgConnectionEnded || error == 0) error = kErrNewsNotAvailable;
        End();
        r.FailLoad(error, kShownNotQuiet);
    }

private:
    // The user may have stopped the load or asked for it again.
    bool StillWanted() const { return url_->GetLoadStatusHere() == kLoadLoading && !finished_; }

    void End() {
        finished_ = true;
        Drop();
    }

    void Drop() {
        NntpConnection* c = connection_;
        connection_ = nullptr;
        if (!c) return;
        handler_->UnregisterAll(this);
        if (c->IsIdle()) delete c;
        else c->Detach();
    }

    UrlHandle url_;
    MessageHandler* handler_;
    NntpConnection* connection_ = nullptr;
    bool finished_ = false;
};

std::vector<std::unique_ptr<NewsLoad>>& Loads() {
    static std::vector<std::unique_ptr<NewsLoad>> loads;
    return loads;
}

void SweepLoads() {
    auto& loads = Loads();
    for (size_t i = 0; i < loads.size();) {
        if (loads[i]->Finished()) loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
}

int StartNewsLoad(UrlRecord& record, MessageHandler* target, bool quiet) {
    SweepLoads();
    NewsUrlParts parts;
    int32_t error = 0;
    const char* name = record.GetName();
    if (!ParseNewsUrl(name ? name : "", parts) ||
        (parts.type != kNewsUrlArticle && parts.type != kNewsUrlMessageId))
        error = kErrUrlIllegalAddress;
    MessageHandler* handler = g_mainHandler ? g_mainHandler : target;
    if (error == 0) {
        auto load = std::make_unique<NewsLoad>(record, handler);
        error = load->Start(parts);
        if (error == 0) {
            Loads().push_back(std::move(load));
            return 0;
        }
    }
    record.SetLoadStatus(kLoadFailed);
    if (!quiet) {
        record.Targets().Broadcast(kMsgLoadStatus, record.GetId(), kLoadFailed << 8, 0, 0);
        record.Targets().Broadcast(kMsgLoadError, static_cast<uint32_t>(error), record.GetId(),
                                   MessageTargetList::kOnlyNotInline, 0);
    }
    record.Targets().Clear();
    return error;
}

// --- the article view -----------------------------------------------------------

// A place in the shown text: an item and a character offset.
struct TextPlace {
    int item = -1;
    size_t offset = 0;
};

class NewsArticleDocument : public Document {
public:
    using Document::Document;
    uint8_t GetKind() const override { return kDocNewsArticle; }

    int Start(int32_t, int32_t, int32_t) override { return LayOut() ? kStartShown : kStartWaiting; }
    int32_t SetSize(int32_t width, int32_t height, bool notify, bool quiet) override {
        const int32_t r = Document::SetSize(width, height, notify, quiet);
        (void)LayOut();
        return r;
    }
    int32_t GetContentWidth() override { return layout_.ContentWidth(); }
    int32_t GetContentHeight() override { return layout_.ContentHeight(headerHeight_, bodyHeight_); }
    int32_t IsFormatted() override { return article_ ? 1 : 0; }
    int32_t IsComplete() override { return article_ ? 1 : 0; }

    uint8_t Paint(const RECT& rect) override {
        if (!device_) return 2;
        if (!article_) (void)LayOut();
        device_->UseDefaultBackground();
        device_->FillBackground(DeviceRect{rect.left, rect.top, rect.right, rect.bottom});
        LogFont saved;
        device_->GetLogFont(saved);
        const int count = static_cast<int>(layout_.Items().size());
        for (int i = 0; i < count; ++i) {
            const int32_t y = layout_.ItemTop(i, headerHeight_, bodyHeight_) - scrollY_;
            if (y + std::max(headerHeight_, bodyHeight_) < rect.top || y > rect.bottom) continue;
            PaintItem(i, y);
        }
        device_->SetLogFont(saved);
        return 0;
    }

    UrlHandle ActivateAtPoint(int32_t x, int32_t y, LinkHit*) override {
        const std::string link = LinkAt(x, y);
        UrlRegistry* registry = UrlRegistry::Instance();
        return link.empty() || !registry ? UrlHandle() : registry->FindWithFragment(link.c_str());
    }
    const char* DescribePoint(int32_t x, int32_t y, HtmlElement**, const char**, int32_t*) override {
        described_ = LinkAt(x, y);
        return described_.empty() ? nullptr : described_.c_str();
    }

    void SelectAll() override {
        const int count = static_cast<int>(layout_.Items().size());
        if (count == 0) return;
        from_ = {0, 0};
        to_ = {count - 1, layout_.ShownText(count - 1).size()};
        RepaintAll();
    }
    void ClearSelection() override {
        const bool had = from_.item >= 0;
        from_ = to_ = TextPlace();
        if (had) RepaintAll();
    }
    void BeginSelection(int32_t x, int32_t y) override {
        ClearSelection();
        from_ = PlaceAt(x, y);
    }
    void ExtendSelection(int32_t x, int32_t y) override {
        if (from_.item < 0) return;
        const TextPlace place = PlaceAt(x, y);
        if (place.item < 0) return;
        to_ = place;
        RepaintAll();
    }
    int32_t GetSelectionSize() override { return static_cast<int32_t>(SelectedText().size()); }
    int32_t CopySelection(char* buffer, int32_t size) override {
        const std::string text = SelectedText();
        if (text.size() >= 32767) return 0;
        if (!buffer) return static_cast<int32_t>(text.size());
        if (size <= 0) return 0;
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int32_t>(n);
    }

private:
    std::string SelectedText() const {
        if (from_.item < 0 || to_.item < 0) return {};
        return layout_.TextBetween(from_.item, from_.offset, to_.item, to_.offset);
    }

    // The selected part of an item: [from, to), empty when none.
    std::pair<size_t, size_t> SelectedPart(int item, size_t length) const {
        if (from_.item < 0 || to_.item < 0) return {0, 0};
        TextPlace a = from_, b = to_;
        if (b.item < a.item || (b.item == a.item && b.offset < a.offset)) std::swap(a, b);
        if (item < a.item || item > b.item) return {0, 0};
        const size_t from = item == a.item ? std::min(a.offset, length) : 0;
        const size_t to = item == b.item ? std::min(b.offset, length) : length;
        return {from, std::max(from, to)};
    }

    // Header lines take the article header font, the rest the body font.
    void UseFont(bool header, bool bold) {
        device_->SetLogFont(SpecialFont(header ? kArticleFontHeaders : kArticleFontBody, bold));
    }

    int32_t Extent(const std::string& text, size_t from, size_t to, bool header, bool bold) {
        if (to <= from) return 0;
        UseFont(header, bold);
        return device_->GetTextExtent(text.data() + from, static_cast<int>(to - from));
    }

    // Width of the shown text of an item up to an offset (a header's name
    // is bold).
    int32_t WidthUpTo(int item, const std::string& shown, size_t offset) {
        const NewsLineItem& it = layout_.Items()[static_cast<size_t>(item)];
        const size_t bold = it.header ? shown.size() - it.text.size() : 0;
        offset = std::min(offset, shown.size());
        return Extent(shown, 0, std::min(offset, bold), true, true) +
               Extent(shown, bold, std::max(offset, bold), it.header, false);
    }

    TextPlace PlaceAt(int32_t x, int32_t y) {
        TextPlace place;
        if (!device_ || y + scrollY_ < NewsArticleLayout::kTopMargin) return place;
        place.item = layout_.ItemAt(y + scrollY_, headerHeight_, bodyHeight_);
        if (place.item < 0) return place;
        const std::string shown = layout_.ShownText(place.item);
        const int32_t dx = x + scrollX_ - NewsArticleLayout::kLeftMargin;
        LogFont saved;
        device_->GetLogFont(saved);
        while (place.offset < shown.size() && WidthUpTo(place.item, shown, place.offset + 1) <= dx) ++place.offset;
        past_ = dx >= WidthUpTo(place.item, shown, shown.size());
        device_->SetLogFont(saved);
        return place;
    }

    void PaintItem(int index, int32_t y) {
        const NewsLineItem& item = layout_.Items()[static_cast<size_t>(index)];
        const std::string shown = layout_.ShownText(index);
        if (shown.empty()) return;
        const size_t valueAt = item.header ? shown.size() - item.text.size() : 0;
        const auto selected = SelectedPart(index, shown.size());
        const DeviceColor text = device_->GetTextColor();
        const DeviceColor link =
            g_preferences && g_preferences->Get(PrefInt::LinkColorOn) ? g_preferences->GetLinkColor() : RGB(0, 0, 255);
        // Cut points: the name's end, the links' edges and the selection's.
        std::vector<size_t> cuts = {0, valueAt, selected.first, selected.second, shown.size()};
        const std::vector<NewsLinkRun> links = FindNewsLinks(item.text);
        for (const NewsLinkRun& run : links) {
            cuts.push_back(valueAt + run.start);
            cuts.push_back(valueAt + run.start + run.length);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        const int32_t x0 = NewsArticleLayout::kLeftMargin - scrollX_;
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const size_t from = cuts[k], to = cuts[k + 1];
            if (to <= from || to > shown.size()) continue;
            const bool bold = from < valueAt;
            bool inLink = false;
            for (const NewsLinkRun& run : links)
                inLink = inLink || (from >= valueAt + run.start && from < valueAt + run.start + run.length);
            const bool inSelection = from >= selected.first && from < selected.second;
            const int32_t x = x0 + WidthUpTo(index, shown, from);
            const int32_t w = Extent(shown, from, to, item.header, bold);
            if (inSelection) {
                device_->SetBackgroundColor(GetSysColor(COLOR_HIGHLIGHT));
                device_->FillBackground(DeviceRect{x, y, x + w, y + (item.header ? headerHeight_ : bodyHeight_)});
                device_->UseDefaultBackground();
            }
            device_->SetTextColor(inSelection ? GetSysColor(COLOR_HIGHLIGHTTEXT) : inLink ? link : text);
            if (inLink) device_->SetUnderline();
            device_->DrawText(x, y, shown.data() + from, static_cast<int>(to - from));
            if (inLink) device_->ClearDecorations();
            device_->SetTextColor(text);
        }
    }

    // The address under a point of the window, or empty.
    std::string LinkAt(int32_t x, int32_t y) {
        const TextPlace place = PlaceAt(x, y);
        if (place.item < 0) return {};
        const NewsLineItem& item = layout_.Items()[static_cast<size_t>(place.item)];
        const std::string shown = layout_.ShownText(place.item);
        const size_t valueAt = item.header ? shown.size() - item.text.size() : 0;
        if (past_) return {};  // past the end of the line
        for (const NewsLinkRun& run : FindNewsLinks(item.text)) {
            if (place.offset >= valueAt + run.start && place.offset < valueAt + run.start + run.length)
                return item.text.substr(run.start, run.length);
        }
        return {};
    }

    bool LayOut() {
        if (url_.IsEmpty()) return false;
        UrlRecord& r = *url_.Record()->ChainEnd();
        if (r.GetLoadStatusHere() != kLoadLoaded) return false;
        article_ = ArticleOfRecord(r);
        if (!article_ || !device_) return false;
        LogFont saved;
        device_->GetLogFont(saved);
        for (bool header : {true, false}) {
            UseFont(header, false);
            DeviceTextMetrics metrics;
            device_->GetTextMetrics(metrics);
            (header ? headerHeight_ : bodyHeight_) = metrics.height > 0 ? metrics.height : 17;
        }
        layout_.LayOut(*article_, kInitialArticleHeaders, false, width_,
                       [this](std::string_view t, bool header, bool bold) {
                           UseFont(header, bold);
                           return device_->GetTextExtent(t.data(), static_cast<int>(t.size()));
                       });
        device_->SetLogFont(saved);
        return true;
    }

    NewsArticleLayout layout_;
    const NewsArticleBody* article_ = nullptr;
    int32_t headerHeight_ = 17, bodyHeight_ = 17;
    TextPlace from_, to_;
    bool past_ = false;  // the last place looked up lies past its line's end
    std::string described_;
};

Document* MakeArticleDocument(PaintDevice* device, MessageHandler* handler, const UrlHandle& url, int32_t width,
                              int32_t height, int32_t frameId) {
    return new (std::nothrow) NewsArticleDocument(device, handler, url, width, height, frameId);
}

}  // namespace

const NewsArticleBody* ArticleOfRecord(UrlRecord& record) {
    const char* name = record.GetName();
    if (!name || record.GetLoadStatusHere() != kLoadLoaded) return nullptr;
    ArticleStore& store = Articles();
    auto found = store.byName.find(name);
    if (found != store.byName.end()) return found->second.get();
    std::string text;
    char chunk[8192];
    for (int32_t n, offset = 0; (n = record.ReadLocalData(offset, sizeof chunk, chunk)) > 0; offset += n)
        text.append(chunk, static_cast<size_t>(n));
    if (text.empty()) return nullptr;
    NewsUrlParts parts;
    const bool secure = ParseNewsUrl(name, parts) && parts.secure;
    // The header alone first: an article read before under another address
    // is the same article.
    NewsArticleBody header(secure);
    const size_t headerLength = NewsArticleBody::HeaderLength(text);
    header.SetHeaderText(text.data(), headerLength == std::string::npos ? text.size() : headerLength);
    const std::string id = header.HeaderValue(news_headers::kMessageId);
    const std::string key = (secure ? "s" : "") + id;
    std::shared_ptr<NewsArticleBody>& article = store.byName[name];
    if (!id.empty()) {
        auto same = store.byId.find(key);
        if (same != store.byId.end()) return (article = same->second).get();
    }
    article = std::make_shared<NewsArticleBody>(secure, &Attachments());
    article->FeedArticleText(text.data(), text.size(), true);
    if (!id.empty()) store.byId[key] = article;
    return article.get();
}

int32_t OpenNewsConnections() {
    SweepLoads();
    return static_cast<int32_t>(Loads().size());
}

void InstallNewsReader() {
    SetNewsLoadStarter(&StartNewsLoad);
    SetDocumentMaker(kDocNewsArticle, &MakeArticleDocument);
}
