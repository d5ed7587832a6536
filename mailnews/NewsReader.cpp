/*
 * Connects the news reader to the rest of the program: it loads news addresses into URL records,
 * shows loaded articles, and keeps the server store and the parsed articles for the run.
 * StartNewsLoad makes a NewsLoad for each address, which finds its server in Prepare and either
 * connects at once or waits in Loads until AtConnectionLimit lets StartWaitingLoads connect it.
 * The connection's callbacks feed lines into the record or the store. OnMessage then ends the
 * load, writes a group list or an article list as an HTML page, or stops to wait for a login.
 * NewsArticleDocument lays out and paints the article that ArticleOfRecord parses, which shares
 * one parsed body between addresses with the same record name or Message-ID. Store reads the store
 * on first use and EndNewsReader writes it.
 */
#include "mailnews/NewsReader.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/Preferences.h"
#include "core/StringHelpers.h"
#include "documents/Document.h"
#include "documents/DocumentList.h"
#include "layout/FormControl.h"
#include "layout/PaintDevice.h"
#include "mailnews/ArticleTree.h"
#include "mailnews/NewsArticleLayout.h"
#include "mailnews/NewsArticleText.h"
#include "mailnews/NewsHeaders.h"
#include "mailnews/NewsStore.h"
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
#include "windows/AuthenticationDialog.h"
#include "windows/DocumentWindow.h"

namespace {

constexpr uint32_t kShownNotQuiet = MessageTargetList::kOnlyNotInline | MessageTargetList::kSkipQuiet;

// Attachments decoded from articles: in-memory URL records, kept for the
// run so that their addresses stay good.
class RecordAttachments : public NewsAttachmentStore {
public:
    // Opens an attachment by finding its record in the registry. Without one it answers false, and
    // the Append and Close calls that follow do nothing. The second argument is not used.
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
        // A record with no storage yet is kept in memory before its data is flushed and cached.
        if (r.GetStorage() == kStoredNowhere) r.SetStorage(kStoredInMemory);
        r.GuessKindFromExtension();
        r.FlushData(true);
        (void)r.StoreInCacheFile();
        if (UrlRegistry* registry = UrlRegistry::Instance()) registry->MoveToCacheList(current_);
        // The handle is kept rather than dropped, so the record outlives the decoding of this
        // attachment.
        kept_.push_back(current_);
        current_ = UrlHandle();
    }

private:
    UrlHandle current_;
    std::vector<UrlHandle> kept_;
};

// One store for the whole run, made on the first call.
RecordAttachments& Attachments() {
    static RecordAttachments store;
    return store;
}

// Articles by their Message-ID (apart for secure servers, whose
// attachments are snewsatt), and by the name of the records that hold
// them: an article is read, and its attachments named, once however many
// addresses show it.
struct ArticleStore {
    // Keys in byId carry an "s" in front for secure servers, so the same Message-ID from a secure
    // and a plain server gives two separate bodies.
    std::map<std::string, std::shared_ptr<NewsArticleBody>> byId, byName;
};

ArticleStore& Articles() {
    static ArticleStore store;
    return store;
}

const char* Setting(PrefText key) {
    return g_preferences ? g_preferences->Get(key) : nullptr;
}

// The servers, groups and read marks of the reader, read from the profile
// on first use and written when the program ends.
std::unique_ptr<NewsStore>& StoreSlot() {
    static std::unique_ptr<NewsStore> store;
    return store;
}

// Made and read from the profile on the first call. Every call sets the default server again from
// the settings, marked secure when the setting says so.
NewsStore& Store() {
    std::unique_ptr<NewsStore>& store = StoreSlot();
    const char* server = Setting(PrefText::NewsServer);
    const bool secure = g_preferences && g_preferences->Get(PrefInt::SecureNewsServer);
    if (!store) {
        store = std::make_unique<NewsStore>();
        const char* directory = g_preferences ? g_preferences->GetUserDirectory() : nullptr;
        store->SetDirectory(directory ? directory : "");
        store->SetDefaultServer(server ? server : "", secure);
        (void)store->ReadNewsRc();
    }
    // The settings may have named another server since.
    store->SetDefaultServer(server ? server : "", secure);
    return *store;
}

uint32_t Clock() {
    return g_preferences ? g_preferences->GetClock() : 0;
}

// "news://host/what" when the address named its server, else "news:what".
std::string NewsAddress(const NewsUrlParts& parts, const std::string& what) {
    const std::string scheme = parts.secure ? "snews:" : "news:";
    return parts.server.empty() ? scheme + what : scheme + "//" + parts.server + "/" + what;
}

// Declared ahead because the callbacks of NewsLoad start the waiting loads.
void StartWaitingLoads();

// One news address on its way from the server into its record: an
// article, or the group list or a group's articles as a page of links.
class NewsLoad : public MessageCallback, public NntpReceiver {
public:
    // Only holds the record and the handler; Prepare must run before Connect.
    NewsLoad(UrlRecord& record, MessageHandler* handler) : url_(&record, nullptr), handler_(handler) {}
    ~NewsLoad() override { Drop(); }

    // Takes the address and finds its server: 0, or the error the caller
    // reports. Nothing is fetched yet (see Connect).
    int32_t Prepare(const NewsUrlParts& parts) {
        parts_ = parts;
        std::string server = parts.server;
        secure_ = parts.secure;
        // Only an address that names no server falls back to the settings, and only then does the
        // secure setting count.
        if (server.empty()) {
            const char* setting = Setting(PrefText::NewsServer);
            server = setting ? setting : "";
            secure_ = secure_ || (g_preferences && g_preferences->Get(PrefInt::SecureNewsServer));
        }
        if (server.empty()) return IDS_NO_NEWS_SERVER;
        // The server text is split into host and port; a text that does not split is an illegal
        // address.
        if (SplitAuthorityText(server, 0, kNewsServerNameMax + 1, authority_) != AuthoritySplit::kOk)
            return kErrUrlIllegalAddress;
        NewsStore& store = Store();
        server_ = store.FindServer(server, secure_, true);
        if (!server_) return IDS_NO_NEWS_SERVER;
        // Group and article-count addresses need the group's entry in the store.
        if (parts.type == kNewsUrlGroup || parts.type == kNewsUrlArticleCount) {
            group_ = server_->FindGroup(parts.group, true, store.Directory());
            if (!group_) return kErrUrlIllegalAddress;
        }
        // The saved group list is read first; a failure to read it is ignored.
        if (parts.type == kNewsUrlGroupList) (void)server_->LoadGroupFile(store.Directory());
        UrlRecord& r = *url_.Record();
        const bool article = parts.type == kNewsUrlArticle || parts.type == kNewsUrlMessageId;
        // Article addresses keep the article text as it comes; the other kinds get a page that
        // Finish writes.
        r.SetContentKind(article ? kKindNewsArticle : kKindHtml);
        if (!article) r.SetContentType("text/html");
        r.SetLoadStatus(kLoadLoading);
        return 0;
    }

    // Opens a connection and asks for what the address names: 0, or the
    // error the caller reports.
    int32_t Connect() {
        // Cleared first so that a later StartWaitingLoads does not connect this load again.
        waiting_ = false;
        connection_ = secure_ ? CreateSecureNewsConnection(handler_, authority_.host.c_str(), authority_.port, false)
                              : new NntpConnection(handler_, authority_.host.c_str(), authority_.port, false);
        if (!connection_) return kErrNewsNotAvailable;
        // A name and password given through TakeCredentials go with every new connection.
        if (!user_.empty()) connection_->SetCredentials(user_.c_str(), password_.c_str());
        switch (parts_.type) {
            case kNewsUrlGroupList:
                connection_->SetGroupListRequest(this);
                break;
            case kNewsUrlGroup: {
                const uint32_t most = g_preferences ? g_preferences->Get(PrefInt::MaxArticles) : 500;
                connection_->SetOverviewRequest(this, parts_.group, kDefaultArticleMask, most);
                break;
            }
            case kNewsUrlArticleCount:
                connection_->SetGroupRequest(this, parts_.group);
                break;
            case kNewsUrlArticle:
                connection_->SetGroupArticleRequest(this, parts_.group, parts_.first);
                break;
            default: {
                std::string id = parts_.group;
                // A message-id address may name the id without angle brackets; they are added
                // here.
                if (id.front() != '<') id = "<" + id + ">";
                connection_->SetArticleRequest(this, id, 0);
                break;
            }
        }
        // The four messages are registered for this connection's serial, and OnMessage ignores any
        // other serial.
        for (uint32_t m : {kMsgNewsDone, kMsgNewsFailed, kMsgConnectionFailed, kMsgConnectionEnded})
            handler_->Register(this, m, connection_->Serial());
        if (const int32_t refused = connection_->StartRequest()) return refused;
        return 0;
    }

    // The server and whether this load holds a connection to it.
    bool SameServer(const NewsLoad& other) const {
        // Two loads share a server when their security, host (in any case) and port agree.
        return other.secure_ == secure_ && EqualsNoCase(other.authority_.host, authority_.host) &&
               other.authority_.port == authority_.port;
    }
    // A finished load never counts, even before SweepLoads erases it.
    bool HoldsConnection() const { return connection_ != nullptr && !finished_; }
    bool IsWaiting() const { return waiting_ && !finished_; }
    void Wait() { waiting_ = true; }
    UrlRecord* Record() const { return url_.Record(); }

    // The user typed a name and password for the server: asked again.
    bool TakeCredentials(const char* user, const char* password) {
        // Only a load stopped for a login takes them. Setting waiting_ here lets StartWaitingLoads
        // reconnect it with the new name and password.
        if (!awaitingLogin_ || finished_) return false;
        awaitingLogin_ = false;
        user_ = user;
        password_ = password;
        url_->SetLoadStatus(kLoadLoading);
        waiting_ = true;
        return true;
    }

    // A load still waiting for a slot or a login whose record the user let
    // go is over.
    void DropIfAbandoned() {
        const int status = url_->GetLoadStatusHere();
        // A waiting load is abandoned once its record is no longer loading, and a load waiting for
        // a login once its record leaves kLoadNews, the status set while the user is asked.
        if (!finished_ && ((waiting_ && status != kLoadLoading) || (awaitingLogin_ && status != kLoadNews))) End();
    }

    // A new load of the record takes its place.
    void Supersede(const UrlRecord& record) {
        if (!finished_ && url_.Record() == &record) End();
    }

    // Gives up a waiting load with the error.
    void FailWaiting(int32_t error) {
        End();
        url_->FailLoad(error, kShownNotQuiet);
    }

    bool Finished() const { return finished_; }
    // The program ends: the record is left as it is.
    void Stop() { End(); }

    // The header is the lines before the first empty line, kept in header_ for Finish. Every line,
    // header included, goes into the record with CR LF, and a record that refuses data ends the
    // load.
    void OnArticleLine(const std::string& line) override {
        if (!StillWanted()) return;
        if (!headerDone_) {
            headerDone_ = line.empty();
            if (!headerDone_) header_ += line + "\r\n";
        }
        std::string text = line + "\r\n";
        if (!url_->AppendData(text.data(), static_cast<int32_t>(text.size()))) End();
    }

    void OnGroupListLine(const std::string& line) override {
        // "group last first posting"
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        // A line without a blank is skipped.
        if (name.empty() || space == std::string::npos) return;
        unsigned long last = 0, first = 0;
        // Both numbers must parse from the text after the name, last before first; the posting
        // flag after them is not read.
        if (std::sscanf(line.c_str() + space, " %lu %lu", &last, &first) != 2) return;
        // Only names that AddGroup accepts go on the page.
        if (server_->AddGroup(name, nullptr, static_cast<uint32_t>(first), static_cast<uint32_t>(last),
                              Store().Directory()))
            listed_.push_back(name);
    }

    // "group<blanks>description"
    void OnGroupDescriptionLine(const std::string& line) override {
        const size_t end = line.find_first_of(" \t");
        // The name must be non-empty and followed by a non-blank description; other lines are
        // skipped.
        if (end == std::string::npos || end == 0) return;
        const size_t from = line.find_first_not_of(" \t", end);
        if (from == std::string::npos) return;
        // When FindGroup answers null, the description is dropped.
        if (NewsGroup* g = server_->FindGroup(line.substr(0, end), false, Store().Directory())) {
            g->SetDescription(line.substr(from));
            server_->MarkChanged();
        }
    }

    void OnGroupCounts(uint32_t count, uint32_t first, uint32_t last) override {
        if (!group_) return;
        group_->SetRange(first, last);
        // The server's count is taken only while the group has no articles and no stored ranges to
        // count from.
        if (group_->Articles().empty() && group_->StoredRanges().empty()) group_->SetUnread(count);
    }

    std::vector<uint32_t> WantedArticles() override {
        std::vector<uint32_t> wanted;
        // Empty when the group's range is empty or its high mark is 0.
        if (!group_ || group_->High() < group_->Low() || group_->High() == 0) return wanted;
        uint32_t from = group_->Low(), to = group_->High();
        // An address that carries a range narrows the group's range.
        if (parts_.first || parts_.last) {
            from = std::max(from, parts_.first);
            to = std::min(to, parts_.last);
        }
        // Only the newest are asked for; the client cuts the list as well.
        const uint32_t most = g_preferences ? g_preferences->Get(PrefInt::MaxArticles) : 500;
        // With 1 to 1000 and most at 500, from becomes 501, leaving 500 numbers.
        if (to >= from && to - from >= most) from = to - most + 1;
        // A 64-bit counter, so the loop ends even when to is the largest 32-bit value.
        for (uint64_t n = from; n <= to; ++n) wanted.push_back(static_cast<uint32_t>(n));
        return wanted;
    }

    void OnHeaderField(uint32_t article, uint32_t bit, const std::string& value) override {
        if (!group_) return;
        if (NewsArticle* a = group_->FindArticle(article, nullptr, kDefaultArticleMask))
            a->SetHeaderField(bit, value.c_str());
    }

    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override {
        // Messages for another connection, or messages after the load ended, are ignored.
        if (!connection_ || p1 != connection_->Serial() || finished_) return;
        // The user stopped or reloaded: the load ends and its connection slot goes to a waiting
        // load.
        if (!StillWanted()) {
            End();
            StartWaitingLoads();
            return;
        }
        UrlRecord& r = *url_.Record();
        if (message == kMsgNewsDone) {
            // Finish writes into the record before End drops the connection, and the flush comes
            // after both.
            Finish(r);
            End();
            r.FlushData(true);
            StartWaitingLoads();
            return;
        }
        int32_t error = static_cast<int32_t>(p2);
        // A connection that ended, or a failure without a code, is reported as news not available.
        if (message == kMsgConnectionEnded || error == 0) error = kErrNewsNotAvailable;
        if (error == kErrNewsNeedsLogin || error == kErrNewsLoginRefused) {
            // The windows ask the user; TakeCredentials goes on.
            Drop();
            awaitingLogin_ = true;
            // Not loading while the user is asked: the dialog retries only
            // such a record.
            r.SetLoadStatus(kLoadNews);
            // The freed connection lets a waiting load start while the user is being asked.
            StartWaitingLoads();
            r.Targets().Broadcast(kMsgAuthNeeded, error == kErrNewsNeedsLogin ? kAuthNews : kAuthNewsAgain,
                                  r.GetId(), 0, 0);
            return;
        }
        // Any other error fails the record and frees the connection for the waiting loads.
        End();
        r.FailLoad(error, kShownNotQuiet);
        StartWaitingLoads();
    }

private:
    // What the finished request leaves in the store and in the record.
    void Finish(UrlRecord& r) {
        // Group and article-count addresses reach here with group_ set, because Prepare answered
        // an error without it.
        switch (parts_.type) {
            case kNewsUrlGroupList:
                server_->SetLastGroupListTime(Clock());
                WritePage(r, GroupListPage());
                break;
            case kNewsUrlGroup:
                group_->SetUpdateTime(Clock());
                group_->CountUnread(true);
                WritePage(r, ArticleListPage());
                break;
            case kNewsUrlArticleCount:
                // The article-count page is only the unread count in decimal.
                WritePage(r, std::to_string(group_->Unread()));
                break;
            case kNewsUrlArticle:
                // Read now, and so it stays through the next runs.
                if (NewsGroup* g = server_->FindGroup(parts_.group, true, Store().Directory()))
                    g->MarkArticle(parts_.first, true, header_.c_str(), kDefaultArticleMask);
                break;
            default:
                break;
        }
    }

    void WritePage(UrlRecord& r, const std::string& page) {
        (void)r.AppendData(page.data(), static_cast<int32_t>(page.size()));
    }

    std::string GroupListPage() const {
        // Every host, address, name and description is escaped before it goes into the page.
        std::string page = "<HTML><HEAD><TITLE>" + EscapeHtml(server_->Host()) + "</TITLE></HEAD><BODY>\n<UL>\n";
        for (const std::string& name : listed_) {
            // Each link keeps the scheme and server of the address, so the groups open from the
            // same server.
            page += "<LI><A HREF=\"" + EscapeHtml(NewsAddress(parts_, name)) + "\">" + EscapeHtml(name) + "</A>";
            NewsGroup* g = server_->FindGroup(name, false, Store().Directory());
            if (g && !g->Description().empty()) page += " " + EscapeHtml(g->Description());
            page += "\n";
        }
        return page + "</UL>\n</BODY></HTML>\n";
    }

    // The group's articles, one row each, the unread in bold, threaded by
    // their references (an answer indented below what it answers) and
    // sorted as the news settings say. A thread whose start never came is
    // headed by a title row that opens nothing.
    std::string ArticleListPage() const {
        const std::string name = group_->DottedName();
        std::string page = "<HTML><HEAD><TITLE>" + EscapeHtml(name) + "</TITLE></HEAD><BODY>\n<TABLE>\n";
        std::vector<NewsArticle*> articles;
        for (const auto& entry : group_->Articles()) {
            // A range in the address limits the list; 0 at either end leaves that end open.
            if (parts_.first && entry.first < parts_.first) continue;
            if (parts_.last && entry.first > parts_.last) continue;
            articles.push_back(entry.second.get());
        }
        ArticleTree tree(ListOptions());
        (void)tree.BuildArticleTree(articles, true);
        for (const ArticleTreeNode* row = tree.FirstRow(); row; row = tree.NextRow(row)) {
            const NewsArticle& a = *row->article;
            std::string indent;
            // One indent for each ancestor that has an article; the climb stops at the first
            // ancestor without one, such as a title row.
            for (const ArticleTreeNode* up = row->Parent(); up && up->article; up = up->Parent())
                indent += "&nbsp;&nbsp;&nbsp;&nbsp;";
            const char* subject = a.HeaderField(news_headers::kSubject);
            const char* from = a.HeaderField(news_headers::kFrom);
            const char* date = a.HeaderField(news_headers::kDate);
            page += "<TR><TD>" + indent;
            if (!tree.IsOpenable(*row)) {
                // A row that opens nothing shows its subject sort key, with empty sender and date
                // cells.
                page += EscapeHtml(ArticleSortKey(a, kSortBySubject, 1)) + "</TD><TD></TD><TD></TD></TR>\n";
                continue;
            }
            // Links name the article by its number inside the group, as in "news:g/12".
            const std::string link = NewsAddress(parts_, name + "/" + std::to_string(a.Number()));
            const bool unread = !a.IsRead();
            page += std::string(unread ? "<B>" : "") + "<A HREF=\"" + EscapeHtml(link) + "\">" +
                    EscapeHtml(subject && *subject ? subject : "(no subject)") + "</A>" + (unread ? "</B>" : "") +
                    "</TD><TD>" + EscapeHtml(from ? from : "") + "</TD><TD>" + EscapeHtml(date ? date : "") +
                    "</TD></TR>\n";
        }
        return page + "</TABLE>\n</BODY></HTML>\n";
    }

    // The page lists read articles too (not bold), so that every article
    // of the group can be opened from it.
    static ArticleTreeOptions ListOptions() {
        ArticleTreeOptions o;
        const int sort = g_preferences ? g_preferences->Get(PrefInt::NewsSort) : 1;
        // Setting 1 sorts by date, 2 by subject and any other value by sender; without preferences
        // the list is sorted by date.
        o.sortKey = sort == 1 ? kSortByDate : sort == 2 ? kSortBySubject : kSortBySender;
        // Without preferences, threads are shown and open.
        o.threads = !g_preferences || g_preferences->Get(PrefInt::NewsShowThreads) != 0;
        o.openThreads = !g_preferences || g_preferences->Get(PrefInt::NewsOpenThreads) != 0;
        o.showAll = true;
        return o;
    }

    // The user may have stopped the load or asked for it again.
    bool StillWanted() const { return url_->GetLoadStatusHere() == kLoadLoading && !finished_; }

    void End() {
        // finished_ is set first, so callbacks that arrive later are ignored.
        finished_ = true;
        Drop();
    }

    // connection_ is cleared before the delete so the load never holds a deleted connection. An
    // idle connection is deleted; a busy one is detached instead.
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
    NewsUrlParts parts_;
    NewsServer* server_ = nullptr;
    NewsGroup* group_ = nullptr;
    std::vector<std::string> listed_;
    std::string header_;
    bool headerDone_ = false;
    bool secure_ = false;
    UrlAuthority authority_;
    bool waiting_ = false;        // for a free connection to its server
    bool awaitingLogin_ = false;  // for the user's name and password
    std::string user_, password_;
};

// Owns every load. Only SweepLoads and EndNewsReader remove loads, so a callback that runs
// StartWaitingLoads from inside a load never destroys that load.
std::vector<std::unique_ptr<NewsLoad>>& Loads() {
    static std::vector<std::unique_ptr<NewsLoad>> loads;
    return loads;
}

void SweepLoads() {
    auto& loads = Loads();
    // Abandoned loads are ended first so that the erase below removes them too.
    for (auto& load : loads) load->DropIfAbandoned();
    for (size_t i = 0; i < loads.size();) {
        if (loads[i]->Finished()) loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
}

// Whether the load must wait: its server already has as many connections
// as the settings allow, or the program has as many in all.
bool AtConnectionLimit(const NewsLoad& load) {
    int32_t toServer = 0, total = 0;
    for (const auto& other : Loads()) {
        if (!other->HoldsConnection()) continue;
        ++total;
        if (other->SameServer(load)) ++toServer;
    }
    const int32_t perServer = g_preferences ? g_preferences->Get(PrefInt::MaxConnectionsServer) : 8;
    const int32_t inAll = g_preferences ? g_preferences->Get(PrefInt::MaxConnectionsTotal) : 20;
    // Limits below 1 count as 1, so a setting of 0 per server still allows one connection. The
    // defaults are 8 per server and 20 in all.
    return toServer >= std::max(1, perServer) || total >= std::max(1, inAll);
}

// Starts the waiting loads that a freed connection lets go, oldest first.
void StartWaitingLoads() {
    auto& loads = Loads();
    for (size_t i = 0; i < loads.size(); ++i) {
        NewsLoad& load = *loads[i];
        load.DropIfAbandoned();
        // The load under test is waiting and holds no connection, so it does not count against
        // itself; loads connected earlier in this pass count against later ones.
        if (!load.IsWaiting() || AtConnectionLimit(load)) continue;
        // A connection that cannot start fails its record at once.
        if (const int32_t error = load.Connect()) load.FailWaiting(error);
    }
}

int StartNewsLoad(UrlRecord& record, MessageHandler* target, bool quiet) {
    // An earlier load of the same record ends before the new one starts.
    for (auto& load : Loads()) load->Supersede(record);
    SweepLoads();
    NewsUrlParts parts;
    int32_t error = 0;
    const char* name = record.GetName();
    // Posting addresses are not loaded here.
    if (!ParseNewsUrl(name ? name : "", parts) || parts.type == kNewsUrlPosting)
        error = kErrUrlIllegalAddress;
    // The main handler receives the connection's messages when there is one.
    MessageHandler* handler = g_mainHandler ? g_mainHandler : target;
    if (error == 0) {
        auto load = std::make_unique<NewsLoad>(record, handler);
        error = load->Prepare(parts);
        // Over the limit, the prepared load queues and the call answers 0, just as a started one
        // does.
        if (error == 0 && AtConnectionLimit(*load)) {
            load->Wait();
            Loads().push_back(std::move(load));
            return 0;
        }
        if (error == 0) error = load->Connect();
        if (error == 0) {
            Loads().push_back(std::move(load));
            return 0;
        }
    }
    // On any error the new load is freed with its scope; the record fails, is told so unless
    // quiet, and loses its targets.
    record.SetLoadStatus(kLoadFailed);
    if (!quiet) {
        record.Targets().Broadcast(kMsgLoadStatus, record.GetId(), kLoadFailed << 8, 0, 0);
        record.Targets().Broadcast(kMsgLoadError, static_cast<uint32_t>(error), record.GetId(),
                                   MessageTargetList::kOnlyNotInline, 0);
    }
    record.Targets().Clear();
    return error;
}

bool SupplyNewsCredentials(UrlRecord& record, const char* user, const char* password) {
    for (auto& load : Loads()) {
        // The first load of this record that accepts the login wins, and the waiting loads are
        // started at once.
        if (load->Record() != &record || !load->TakeCredentials(user, password)) continue;
        StartWaitingLoads();
        return true;
    }
    return false;
}

// --- the article view -----------------------------------------------------------

// A place in the shown text: an item and a character offset.
struct TextPlace {
    // -1 marks no place; a default TextPlace means no selection.
    int item = -1;
    size_t offset = 0;
};

class NewsArticleDocument : public Document {
public:
    using Document::Document;
    uint8_t GetKind() const override { return kDocNewsArticle; }

    // Shown at once when the article is loaded and can be laid out; otherwise the document waits.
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
        // Without a device nothing is painted and 2 is answered.
        if (!device_) return 2;
        if (!article_) (void)LayOut();
        device_->UseDefaultBackground();
        device_->FillBackground(DeviceRect{rect.left, rect.top, rect.right, rect.bottom});
        // The font is saved and restored because painting switches between the header and body
        // fonts.
        LogFont saved;
        device_->GetLogFont(saved);
        const int count = static_cast<int>(layout_.Items().size());
        for (int i = 0; i < count; ++i) {
            const int32_t y = layout_.ItemTop(i, headerHeight_, bodyHeight_) - scrollY_;
            // Items wholly above or below the rectangle are skipped, judged by the taller of the
            // two line heights.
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
        // Kept in a member so that the returned pointer stays good after the call.
        described_ = LinkAt(x, y);
        return described_.empty() ? nullptr : described_.c_str();
    }

    void SelectAll() override {
        const int count = static_cast<int>(layout_.Items().size());
        if (count == 0) return;
        from_ = {0, 0};
        // The selection runs from the start of the first item to the end of the last item's shown
        // text.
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
        // A point off every item leaves the selection as it was.
        if (place.item < 0) return;
        to_ = place;
        RepaintAll();
    }
    int32_t GetSelectionSize() override { return static_cast<int32_t>(SelectedText().size()); }
    int32_t CopySelection(char* buffer, int32_t size) override {
        const std::string text = SelectedText();
        // Text of 32767 bytes or more copies nothing, and a null buffer asks for the length.
        // Otherwise at most size - 1 bytes and a NUL are copied: size 10 with 20 bytes of text
        // copies 9.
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
        // The ends are put in text order, since the user may drag backward.
        if (b.item < a.item || (b.item == a.item && b.offset < a.offset)) std::swap(a, b);
        if (item < a.item || item > b.item) return {0, 0};
        const size_t from = item == a.item ? std::min(a.offset, length) : 0;
        const size_t to = item == b.item ? std::min(b.offset, length) : length;
        // Items strictly between the ends are selected whole; offsets past an item's length are
        // clipped.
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
        // For a header item, the bold name is the shown text before the value. Shown "Subject: hi"
        // with value "hi" has 9 bold bytes, and offset 10 measures 9 bold bytes plus 1 plain one.
        const size_t bold = it.header ? shown.size() - it.text.size() : 0;
        offset = std::min(offset, shown.size());
        return Extent(shown, 0, std::min(offset, bold), true, true) +
               Extent(shown, bold, std::max(offset, bold), it.header, false);
    }

    TextPlace PlaceAt(int32_t x, int32_t y) {
        TextPlace place;
        // Points above the top margin hit no item.
        if (!device_ || y + scrollY_ < NewsArticleLayout::kTopMargin) return place;
        place.item = layout_.ItemAt(y + scrollY_, headerHeight_, bodyHeight_);
        if (place.item < 0) return place;
        const std::string shown = layout_.ShownText(place.item);
        // dx is the point's distance from the text's left edge. The offset grows while the text
        // through the next character still fits left of the point, so it lands before the
        // character under the point.
        const int32_t dx = x + scrollX_ - NewsArticleLayout::kLeftMargin;
        LogFont saved;
        device_->GetLogFont(saved);
        while (place.offset < shown.size() && WidthUpTo(place.item, shown, place.offset + 1) <= dx) ++place.offset;
        // past_ is a side result that LinkAt reads: it is set when the point lies right of the
        // whole line.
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
        // Link runs are offsets into the value, so valueAt shifts them into the shown text.
        const std::vector<NewsLinkRun> links = FindNewsLinks(item.text);
        for (const NewsLinkRun& run : links) {
            cuts.push_back(valueAt + run.start);
            cuts.push_back(valueAt + run.start + run.length);
        }
        std::sort(cuts.begin(), cuts.end());
        // Sorted and without duplicates, the cuts split the line into pieces of one style each, so
        // each piece's style can be read at its start.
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
                // The highlight is as tall as the item's kind of line.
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
        // A point right of the line's end hits no link, even when the line ends in one.
        if (past_) return {};  // past the end of the line
        for (const NewsLinkRun& run : FindNewsLinks(item.text)) {
            if (place.offset >= valueAt + run.start && place.offset < valueAt + run.start + run.length)
                return item.text.substr(run.start, run.length);
        }
        return {};
    }

    bool LayOut() {
        if (url_.IsEmpty()) return false;
        // The end of the record's chain holds the article, and layout waits until that record is
        // loaded.
        UrlRecord& r = *url_.Record()->ChainEnd();
        if (r.GetLoadStatusHere() != kLoadLoaded) return false;
        article_ = ArticleOfRecord(r);
        if (!article_ || !device_) return false;
        LogFont saved;
        device_->GetLogFont(saved);
        for (bool header : {true, false}) {
            UseFont(header, false);
            DeviceTextMetrics metrics;
            // A font that reports no height falls back to 17.
            device_->GetTextMetrics(metrics);
            (header ? headerHeight_ : bodyHeight_) = metrics.height > 0 ? metrics.height : 17;
        }
        // The layout measures text through this callback, which switches to the header or body
        // font and the boldness asked for.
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
    // Answers null when the allocation fails.
    return new (std::nothrow) NewsArticleDocument(device, handler, url, width, height, frameId);
}

}  // namespace

// Looks the article up by record name first. Otherwise it reads all of the record's local data and
// parses only its header to get the Message-ID; when that id (marked for secure servers) is
// already known, this name shares that body. Only a new article is parsed in full and filed under
// both keys. Empty data answers null and files nothing.
const NewsArticleBody* ArticleOfRecord(UrlRecord& record) {
    const char* name = record.GetName();
    if (!name || record.GetLoadStatusHere() != kLoadLoaded) return nullptr;
    ArticleStore& store = Articles();
    auto found = store.byName.find(name);
    if (found != store.byName.end()) return found->second.get();
    std::string text;
    char chunk[8192];
    // Reads 8 KB at a time until ReadLocalData answers 0 or less.
    for (int32_t n, offset = 0; (n = record.ReadLocalData(offset, sizeof chunk, chunk)) > 0; offset += n)
        text.append(chunk, static_cast<size_t>(n));
    if (text.empty()) return nullptr;
    NewsUrlParts parts;
    const bool secure = ParseNewsUrl(name, parts) && parts.secure;
    // The header alone first: an article read before under another address
    // is the same article.
    NewsArticleBody header(secure);
    const size_t headerLength = NewsArticleBody::HeaderLength(text);
    // Without an end of header, the whole text is taken as the header.
    header.SetHeaderText(text.data(), headerLength == std::string::npos ? text.size() : headerLength);
    const std::string id = header.HeaderValue(news_headers::kMessageId);
    const std::string key = (secure ? "s" : "") + id;
    // The name's entry is made now and filled on either path below.
    std::shared_ptr<NewsArticleBody>& article = store.byName[name];
    if (!id.empty()) {
        auto same = store.byId.find(key);
        if (same != store.byId.end()) return (article = same->second).get();
    }
    article = std::make_shared<NewsArticleBody>(secure, &Attachments());
    article->FeedArticleText(text.data(), text.size(), true);
    // An article without a Message-ID is filed only by name.
    if (!id.empty()) store.byId[key] = article;
    return article.get();
}

// Only group and article addresses give a group. The server comes from the address or, as in
// Prepare, from the settings. *article stays 0 unless an article address found its group.
NewsGroup* NewsGroupOfUrl(const char* url, uint32_t* article) {
    NewsUrlParts parts;
    if (article) *article = 0;
    if (!url || !ParseNewsUrl(url, parts) || (parts.type != kNewsUrlGroup && parts.type != kNewsUrlArticle))
        return nullptr;
    std::string host = parts.server;
    bool secure = parts.secure;
    if (host.empty()) {
        const char* setting = Setting(PrefText::NewsServer);
        host = setting ? setting : "";
        secure = secure || (g_preferences && g_preferences->Get(PrefInt::SecureNewsServer));
    }
    if (host.empty()) return nullptr;
    NewsStore& store = Store();
    NewsServer* server = store.FindServer(host, secure, true);
    NewsGroup* group = server ? server->FindGroup(parts.group, true, store.Directory()) : nullptr;
    if (group && article && parts.type == kNewsUrlArticle) *article = parts.first;
    return group;
}

// Climbs to the group's root and marks as changed the server whose root that is.
void NewsGroupChanged(NewsGroup& group) {
    NewsStore& store = Store();
    for (const auto& server : store.Servers()) {
        const NewsGroup* root = &group;
        while (root->Parent()) root = root->Parent();
        if (root == &server->Root()) server->MarkChanged();
    }
}

int32_t OpenNewsConnections() {
    // Sweeping first ends abandoned loads, so their connections are not counted.
    SweepLoads();
    return static_cast<int32_t>(
        std::count_if(Loads().begin(), Loads().end(), [](const auto& load) { return load->HoldsConnection(); }));
}

// Loads are stopped with their records left as they are; then the store is written and freed, and
// a later call to Store would read it anew.
void EndNewsReader() {
    for (auto& load : Loads()) load->Stop();
    Loads().clear();
    if (std::unique_ptr<NewsStore>& store = StoreSlot()) {
        (void)store->WriteNewsRc();
        store.reset();
    }
}

namespace {

// The news bar's kind for an address: 1 a group list, 2 a group, 3 an
// article.
int NewsKindOfUrl(const char* url) {
    NewsUrlParts parts;
    if (!url || !ParseNewsUrl(url, parts)) return 0;
    // New-group lists share kind 1, new-article lists kind 2 and message ids kind 3; any other
    // kind, or an address that does not parse, gives 0.
    switch (parts.type) {
        case kNewsUrlGroupList:
        case kNewsUrlNewGroups: return 1;
        case kNewsUrlGroup:
        case kNewsUrlNewArticles: return 2;
        case kNewsUrlArticle:
        case kNewsUrlMessageId: return 3;
        default: return 0;
    }
}

}  // namespace

void InstallNewsReader() {
    SetNewsUrlKind(&NewsKindOfUrl);
    SetNewsLoadStarter(&StartNewsLoad);
    SetNewsCredentialsSupplier(&SupplyNewsCredentials);
    SetDocumentMaker(kDocNewsArticle, &MakeArticleDocument);
    RegisterNewsCommands();
}
