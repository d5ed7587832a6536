// The loading state machine: the producer's reports turn into state changes
// of the record and into notices to every waiting window.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "core/Dates.h"
#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/MessageBoxes.h"
#include "core/MessageSource.h"
#include "net/FtpConnection.h"
#include "net/CardReader.h"
#include "net/HttpConnection.h"
#include "net/NetSettings.h"
#include "net/SniffContent.h"
#include "net/UrlErrors.h"
#include "net/UrlPageContent.h"
#include "net/SmtpConnection.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlSettings.h"

namespace {

// Filter bits of MessageTargetList, passed as the fourth argument of Broadcast; kAll sets none of
// them, and the others join the "only inline", "only not inline", "skip quiet" and "skip flag B"
// bits.
constexpr uint32_t kAll = 0;
constexpr uint32_t kNotInline = MessageTargetList::kOnlyNotInline;
constexpr uint32_t kNotQuiet = MessageTargetList::kSkipQuiet;
constexpr uint32_t kInlineNotQuiet = MessageTargetList::kOnlyInline | MessageTargetList::kSkipQuiet;
constexpr uint32_t kShownNotQuiet = MessageTargetList::kOnlyNotInline | MessageTargetList::kSkipQuiet;
constexpr uint32_t kProgressTargets = MessageTargetList::kSkipQuiet | MessageTargetList::kSkipFlagB;

// Only 301 and 302 count as redirects here; any other 3xx status takes the ordinary reply path in
// OnHeaders and OnEnd.
bool IsRedirectStatus(int status) {
    return status == 301 || status == 302;
}

// The dynamic_cast yields null when the source is not an HttpConnection, so each caller tests the
// result before use.
HttpConnection* AsHttp(MessageSource* source) {
    return dynamic_cast<HttpConnection*>(source);
}

// True when the path holds nothing but slashes: "", "/" and "///" give true, "/pub" gives false;
// FinishFtpTransfer gives the listing a parent link only when this is false.
bool SplitPathIsEmpty(const std::string& path) {
    return path.find_first_not_of('/') == std::string::npos;
}

// The splitter's messages go to the record's window, as every producer's.
class HandlerSink : public MultipartSplitter::Sink {
public:
    // The handler may be null, in which case PostPartMessage drops every message.
    explicit HandlerSink(MessageHandler* handler) : handler_(handler) {}
    void PostPartMessage(uint32_t message) override {
        // Both parameters are zero, which matches the zero id StartMultipart registers the three
        // part messages with; the part handlers therefore check the splitter and the load status,
        // not a producer serial.
        if (handler_) handler_->Post(message, 0, 0);
    }

private:
    MessageHandler* handler_;
};

// The boundary of a multipart type's parameters: the text "boundary", then
// blanks, '=' and blanks; the value runs inside double quotes, else to a
// line end or the end. Empty when there is none.
std::string BoundaryOf(const std::string& parameters) {
    // The first "boundary" anywhere in the parameters is taken, wherever it stands.
    size_t at = parameters.find("boundary");
    if (at == std::string::npos) return std::string();
    // 8 is the length of "boundary". For ` boundary="abc"`, at is 1 and i is 9; the '=' moves i to
    // 10, the quote is found there, close is 14, and substr(11, 3) gives "abc".
    size_t i = at + 8;
    auto skipBlanks = [&] {
        while (i < parameters.size() && (parameters[i] == ' ' || parameters[i] == '\t')) ++i;
    };
    skipBlanks();
    if (i < parameters.size() && parameters[i] == '=') ++i;
    skipBlanks();
    if (i < parameters.size() && parameters[i] == '"') {
        size_t close = parameters.find('"', i + 1);
        return parameters.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    }
    // An unquoted value runs to the first CR or LF, or to the end: "boundary=xyz" gives "xyz".
    size_t end = parameters.find_first_of("\r\n", i);
    return parameters.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

std::string Lower(std::string s) {
    // Each char is cast to unsigned char first, because std::tolower is undefined for negative
    // values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Producer reports carry the connection's serial in p1, so a report from a connection that has
// since been dropped or replaced finds no match and is ignored.
bool UrlRecord::ProducerMatches(uint32_t id) const {
    MessageSource* c = GetConnection();
    return c != nullptr && c->Serial() == id;
}

// Fills the record's two callbacks: every message reaching loadMachine_ goes to HandleMessage, and
// teardown_ unregisters the record from its handler before dropping the connection.
void UrlRecord::AttachLoadMachine() {
    loadMachine_ = [](UrlRecord& r, uint32_t m, uint32_t p1, uint32_t p2) { r.HandleMessage(m, p1, p2); };
    teardown_ = [](UrlRecord& r) {
        r.Unregister();
        r.DropConnection();
    };
}

// Dispatches each posted message. Producer reports are checked against the current connection's
// serial, while the record's own messages (continue delivery, scripts pending, plug-ins ended)
// carry id_ in p1 instead.
void UrlRecord::HandleMessage(uint32_t message, uint32_t p1, uint32_t p2) {
    switch (message) {
        case kMsgHeadersParsed:
            OnHeaders(p1);
            break;
        case kMsgDataReady:
            // While a multipart reply is being split, raw data goes into the splitter. The
            // splitter then posts part messages, and OnData is skipped for such replies.
            if (MultipartSplitter* splitter = ActiveSplitter()) {
                if (ProducerMatches(p1) && GetLoadStatusHere() == kLoadLoading)
                    (void)splitter->Read([this](char* into, int size) { return GetConnection()->ReadData(into, size); });
                break;
            }
            OnData(p1);
            break;
        case kMsgPartBegins:
            OnPartBegins();
            break;
        case kMsgPartData:
            OnPartData();
            break;
        case kMsgPartEnds:
            OnPartEnds();
            break;
        case kMsgConnectionEnded:
            OnEnd(p1);
            break;
        case kMsgConnectionFailed:
            OnError(p1, static_cast<int32_t>(p2));
            break;
        case kMsgRecipientRefusedReport:
            OnRecipientRefused(p1, p2);
            break;
        case kMsgLookingUp:
        case kMsgConnecting:
        case kMsgRequestSent:
            // The notice is found by offset, so the three progress messages and the three notices
            // must keep the same order and spacing: kMsgConnecting yields kNoticeLookingUp plus
            // (kMsgConnecting - kMsgLookingUp).
            if (ProducerMatches(p1))
                targets_.Broadcast(kMsgLoadNotice, kNoticeLookingUp + (message - kMsgLookingUp), id_,
                                   kProgressTargets, 0);
            break;
        case kMsgSecurityLevel:
            if (ProducerMatches(p1)) {
                // Only the low byte of p2 is kept as the record's level, while the whole of p2 is
                // passed on to the windows.
                securityLevel_ = static_cast<uint8_t>(p2);
                targets_.Broadcast(kMsgSecurityNotice, id_, p2, kAll, 0);
            }
            break;
        case kMsgFtpDataStarted:
            OnFtpDataStarted(p1, p2);
            break;
        case kMsgUploadProgress:
            if (ProducerMatches(p1)) targets_.Broadcast(kMsgUploadNotice, id_, p2, kAll, 0);
            break;
        case kMsgContinueDelivery:
            if (p1 == id_) ContinueDelivery();
            break;
        case kMsgScriptsPending:
            // Once the load is no longer in the loading state, the delivery is told that this is
            // its end.
            if (p1 == id_) DeliverData(GetLoadStatusHere() != kLoadLoading);
            break;
        case kMsgPluginsEnded:
            if (p1 == id_) OnPluginRetry();
            break;
        default:
            break;
    }
}

// Turns the reply headers of the current HTTP connection into the record's state. It records
// dates, redirect and refresh data, and the status; it settles 304, auth challenges and hopeless
// errors at once; and it resets the counters and storage for the new body, which OnData and OnEnd
// then fill.
void UrlRecord::OnHeaders(uint32_t connectionId) {
    HttpPart* http = GetHttpPart();
    HttpConnection* connection = http ? AsHttp(http->connection) : nullptr;
    if (!connection || connection->Serial() != connectionId) return;
    loadTime_ = lastUse_ = UrlClockNow();
    const HttpReplyHeaders& reply = connection->ReplyHeaders();
    const UrlSettings& settings = GetUrlSettings();
    int status = reply.statusCode;
    // A missing Expires or Last-Modified header is stored as 0.
    http->expires = reply.expires ? ParseHttpDateToTime(reply.expires->c_str()) : 0;
    http->lastModified = reply.lastModified ? ParseHttpDateToTime(reply.lastModified->c_str()) : 0;
    // A 304 reply keeps the Last-Modified text of the copy it confirms.
    if (status != 304) http->lastModifiedText = reply.lastModified ? *reply.lastModified : std::string();
    // The Location header counts only for 301 and 302.
    http->location = reply.location && IsRedirectStatus(status) ? *reply.location : std::string();
    int refreshDelay = 0;
    std::string_view refreshUrl;
    if (reply.refresh && ParseRefresh(*reply.refresh, refreshDelay, refreshUrl)) {
        http->refreshUrl.assign(refreshUrl);
        http->refreshDelay = static_cast<uint16_t>(refreshDelay);
    } else {
        http->refreshUrl.clear();
        // With no Refresh header, or one ParseRefresh rejects, the delay is set to kNoRefresh and
        // the URL is emptied.
        http->refreshDelay = kNoRefresh;
    }
    // A redirect target from an earlier reply is kept only while this reply is itself a redirect
    // with a Location header.
    if (!(IsRedirectStatus(status) && reply.location)) http->redirectTarget.reset();
    http->status = status;

    if (status == 304) {
        // The kept copy stands.
        targets_.SetFlagB(false);
        // With the stored copy accepted, both auth states start over.
        http->auth = http->proxyAuth = kAuthNone;
        connection->Close();
        Unregister();
        DropConnection();
        SetLoadStatus(kLoadLoaded);
        flags_ &= static_cast<uint8_t>(~kFlagStaleImage);
        (void)TakeBackKeptCopy();
        // The load status rides in bits 8 and up of p2, here and in every kMsgLoadStatus and
        // kMsgMoreData broadcast.
        targets_.Broadcast(kMsgLoadStatus, id_, kLoadLoaded << 8, kNotQuiet, 0);
        targets_.Broadcast(kMsgLoadNotice, kNoticeNotModified, id_, kShownNotQuiet, 0);
        // The kept copy goes to the page again, from the start.
        if (!IsInlineLoad()) {
            delivered_ = 0;
            DeliverData(true);
        }
        targets_.Clear();
        return;
    }
    bool challenge = status == 401 || status == 407;
    if (challenge) {
        AuthState& state = status == 401 ? http->auth : http->proxyAuth;
        // The first challenge marks the state as asked. A state that is already kAuthStoredSent
        // stays as it is, so that OnEnd can tell that stored credentials were refused.
        if (state == kAuthNone) state = kAuthAsked;
        SetChallenge(status == 401 ? (reply.wwwAuthenticate ? reply.wwwAuthenticate->c_str() : nullptr)
                                   : (reply.proxyAuthenticate ? reply.proxyAuthenticate->c_str() : nullptr));
    } else {
        bool ok = status == 200 || IsRedirectStatus(status);
        // A status other than 200, 301 or 302 ends the load at once when it is 204, when the error
        // strategy is 1, or for inline loads. A 404 for a shown page under strategy 0 or 2 instead
        // goes on to load the server's body.
        if (!ok && (status == 204 || settings.httpErrorStrategy == 1 || IsInlineLoad())) {
            FailLoad(ErrorForHttpStatus(status), kShownNotQuiet);
            return;
        }
        http->auth = http->proxyAuth = kAuthNone;
    }
    // The counters restart for the new body, including after a challenge, whose body is loaded
    // like any other.
    bytesLoaded_ = 0;
    delivered_ = 0;
    // The status text is kept only for replies other than 200; IsStockErrorPage compares it with
    // the page title.
    http->statusText = status != 200 && reply.statusText ? *reply.statusText : std::string();
    http->multipartActive = false;
    // The splitter is reset before its sink, because the splitter was built holding a reference to
    // that sink.
    http->splitter.reset();
    http->splitterSink.reset();
    if (reply.contentType) {
        size_t semicolon = reply.contentType->find(';');
        std::string type = reply.contentType->substr(0, semicolon);
        while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
        http->contentType = type;
        SetContentKindHere(KindFromContentType(type.c_str(), name_.c_str(), nullptr));
        // A multipart kind starts the splitter only when the type has parameters after a ';',
        // which is where the boundary is sought.
        if (GetContentKind() == kKindMultipart && semicolon != std::string::npos)
            StartMultipart(reply.contentType->substr(semicolon + 1));
    } else {
        http->contentType.clear();
        GuessKindFromExtension();
    }
    // Compressed data goes to a file and is expanded at the end.
    bool compressed =
        reply.contentEncoding && reply.contentEncoding->find("x-compress") != std::string::npos;
    SetEncoding(compressed ? kEncodingCompressed : 0);
    // Whatever was stored before belongs to the old reply.
    FreeBuffer();
    SetStorage(kStoredNowhere);
    contentLength_ = reply.contentLength;
    // Only plain GET loads that are not forced reloads, of a kind the registry caches, move to the
    // cache list.
    if (http->method == kMethodGet && !(flags_ & kFlagForceReload) && IsKindCachedHere()) {
        if (UrlRegistry* registry = UrlRegistry::Instance())
            registry->MoveToCacheList(UrlHandle(this, nullptr));
    }
    bool authPending = http->auth == kAuthAsked || http->proxyAuth == kAuthAsked;
    // The stale image stays on show until a reply arrives that is not waiting for credentials.
    if ((flags_ & kFlagStaleImage) && !authPending) {
        flags_ &= static_cast<uint8_t>(~kFlagStaleImage);
        ReleaseContent();
    }
    // Announcing waits while the kind is still unknown, was already announced, or is multipart
    // (parts announce themselves). It also waits for a strategy-2 error body, a pending auth, an
    // inline load or a redirect; OnData and OnEnd announce later where needed.
    bool quietAnnounce = GetContentKind() == kKindNotYetKnown || IsKindAnnounced() || http->multipartActive ||
                         (settings.httpErrorStrategy == 2 && status != 200 && !IsRedirectStatus(status)) ||
                         authPending || IsInlineLoad() || (IsRedirectStatus(status) && reply.location);
    if (!quietAnnounce) AnnounceContent(kShownNotQuiet);
}

// Makes the previous file the current content again. It returns false when there is none or when
// its file cannot be found; in the second case the storage is already switched to kStoredInFile.
// On success, the loaded and total lengths both become the file's size.
bool UrlRecord::TakeBackKeptCopy() {
    if (previousFileName_.empty()) return false;
    fileName_ = previousFileName_;
    previousFileName_.clear();
    SetStorage(kStoredInFile);
    struct stat st;
    if (stat(GetLocalFilePath().c_str(), &st) != 0) return false;
    bytesLoaded_ = contentLength_ = static_cast<int32_t>(st.st_size);
    return true;
}

void UrlRecord::OnData(uint32_t producerId) {
    // Data reports count only from the current producer and only while loading.
    if (!ProducerMatches(producerId) || GetLoadStatusHere() != kLoadLoading) return;
    HttpPart* http = GetHttpPart();
    // For file: loads the content is announced at the first data.
    if (scheme_ == kSchemeFile && !IsInlineLoad()) AnnounceContent(kNotQuiet);
    if (http && IsRedirectStatus(http->status) && !http->location.empty()) {
        // The body of a redirect is never shown.
        char scratch[4096];
        // The redirect body is read off and dropped, so that the connection does not keep
        // reporting it.
        while (GetConnection()->ReadData(scratch, sizeof scratch) > 0) {
        }
        return;
    }
    int32_t n = ReceiveData();
    if (n <= 0) return;
    // A report may announce more than one read takes: come back for the rest.
    if (n >= kMaxReadPerReport && registeredWith_) registeredWith_->Post(kMsgDataReady, producerId, 0);
    // Bodies of non-200 replies are stored, but the windows get no progress for them.
    if (http && http->status != 200) return;
    if (!IsInlineLoad() && IsKindAnnounced()) {
        // The page only hears of new data when there is page content to take it.
        if (pageContent_) targets_.Broadcast(kMsgMoreData, id_, GetLoadStatusHere() << 8, kShownNotQuiet, 0);
        // Windows get the kind of progress that fits: known when a Content-Length gave a total,
        // unknown otherwise.
        targets_.Broadcast(contentLength_ > 0 ? kMsgProgressKnown : kMsgProgressUnknown, id_,
                           static_cast<uint32_t>(n), kShownNotQuiet, 0);
    } else if (IsInlineLoad()) {
        targets_.Broadcast(contentLength_ > 0 ? kMsgInlineProgressKnown : kMsgInlineProgressUnknown, id_,
                           static_cast<uint32_t>(n), kInlineNotQuiet, 0);
    }
}

void UrlRecord::OnError(uint32_t producerId, int32_t code) {
    if (!ProducerMatches(producerId)) return;
    // Any open file is closed even when the load has already left the loading state.
    CloseOpenFile();
    if (GetLoadStatusHere() != kLoadLoading) return;
    // An FTP error that can be met by asking for a login leaves the load running.
    if (AskForFtpLogin(code)) return;
    FailLoad(code, kShownNotQuiet);
}

// The report packs the server's code in its high 16 bits and the recipient's index in its low 16:
// code 550 for recipient 3 arrives as (550 << 16) | 3.
void UrlRecord::OnRecipientRefused(uint32_t producerId, uint32_t report) {
    if (!ProducerMatches(producerId)) return;
    MailPart* mail = GetMailPart(false);
    auto* smtp = mail ? dynamic_cast<SmtpConnection*>(mail->connection) : nullptr;
    if (!smtp) return;
    char recipient[1024] = "";
    if (!smtp->GetRecipient(static_cast<int>(report & 0xFFFF), recipient, sizeof recipient)) return;
    const uint32_t code = report >> 16;
    mail->refused.push_back({code, recipient});
    // Each window hears which of the recipients it was.
    targets_.Broadcast(kMsgRecipientRefused, static_cast<uint32_t>(mail->refused.size()), code, kAll, 0);
}

const char* UrlRecord::GetRefusedRecipient(size_t number) {
    MailPart* mail = GetMailPart(false);
    // Numbers are 1-based: 0, or a number above the count, gives null. The pointer stays valid
    // only while the refused list is left unchanged.
    if (!mail || number == 0 || number > mail->refused.size()) return nullptr;
    return mail->refused[number - 1].recipient.c_str();
}

bool UrlRecord::IsKindCachedHere() const {
    UrlRegistry* registry = UrlRegistry::Instance();
    return registry && registry->IsKindCached(GetContentKind());
}

// Ends a load when the producer reports that it finished. It drains what is left, checks the
// result (empty, short, compressed, encrypted, challenge, redirect, stock error page), books it in
// the registry and tells the windows. Each exit after AddUser undoes it with RemoveUser, directly
// or through Finish.
void UrlRecord::OnEnd(uint32_t producerId) {
    if (!ProducerMatches(producerId) || GetLoadStatusHere() != kLoadLoading) return;
    // For mail, the end of the connection is the whole result: there is no content to check.
    if (CarriesMail()) {
        // The mail server took the message.
        SetLoadStatus(kLoadLoaded);
        targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kAll, 0);
        Unregister();
        DropConnection();
        targets_.Clear();
        return;
    }
    if (MultipartSplitter* splitter = ActiveSplitter()) {
        // The parts still held end the load with their last message.
        while (splitter->Read([this](char* into, int size) { return GetConnection()->ReadData(into, size); }) > 0) {
        }
        splitter->SetInputEnded();
        // With parts still held, the splitter's last kMsgPartEnds reaches OnPartEnds, which sees
        // the input ended and calls OnEnd again.
        if (splitter->HoldsData()) return;
    }
    // Whatever the producer still holds is taken before the end counts.
    while (ReceiveData() > 0) {
    }
    if (GetLoadStatusHere() != kLoadLoading) return;  // failed while reading
    CloseOpenFile();
    // FinishFtpTransfer has already reported its own failure.
    if (GetFtpPart() && !FinishFtpTransfer()) return;
    HttpPart* http = GetHttpPart();
    HttpConnection* connection = http ? AsHttp(http->connection) : nullptr;
    // Non-HTTP loads are checked as if their status were 200.
    int status = http ? http->status : 200;
    bool challenge = connection && (status == 401 || status == 407);
    bool redirect = http && IsRedirectStatus(status) && !http->location.empty();
    // An HTTP reply with no body bytes fails, unless it is inline, a redirect or a challenge,
    // whose empty bodies are expected.
    if (http && bytesLoaded_ == 0 && !IsInlineLoad() && !redirect && !challenge) {
        ReleaseContent();
        FreeBuffer();
        SetStorage(kStoredNowhere);
        SetKindAnnounced(false);
        DeleteCacheFile();
        FailLoad(kErrNoContent, kShownNotQuiet);
        return;
    }
    // A reply that ends before the length its server announced is not the
    // document: what came stays on the page, marked as cut short, but no
    // cache file keeps it as if it were complete.
    if (http && status == 200 && !http->multipartActive && contentLength_ > 0 && bytesLoaded_ < contentLength_) {
        if (GetStorage() == kStoredInFile) DeleteCacheFile();
        FailLoad(kErrClosedByRemote, kShownNotQuiet);
        return;
    }
    if (GetEncoding() == kEncodingCompressed && GetContentKind() != kKindUnknownType &&
        GetContentKind() != kKindNotYetKnown && GetStorage() == kStoredInFile) {
        // The file keeps what came; a stream that cannot be expanded must not
        // be shown as the document.
        if (!DecodeCompressedFile()) {
            FailLoad(kErrCannotExpand, kShownNotQuiet);
            return;
        }
        // The page gets the expanded content from its start.
        delivered_ = 0;
    }
    if (GetContentKind() == kKindCardEncrypted && GetStorage() == kStoredInFile) {
        SetCardEncrypted(true);
        int32_t error = DecryptCardFile();
        if (error != 0) {
            FailLoad(error, kShownNotQuiet);
            return;
        }
        delivered_ = 0;
    }
    // The extra user holds the record while windows hear of the result; finishing_ tells Finish
    // that this user is still to be removed.
    AddUser();
    finishing_ = true;
    flags_ &= static_cast<uint8_t>(~kFlagReloadStarted);
    SetLoadStatus(kLoadLoaded);
    UrlRegistry* registry = UrlRegistry::Instance();
    // A file that is never to be cached is given up here and the record is reset, unless plug-in
    // streams still read it.
    if (GetStorage() == kStoredInFile && GetCacheRelation() == kListNever && !pluginStreams_) {
        fileName_.clear();
        Reset();
        RemoveUser();
        finishing_ = false;
        targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kShownNotQuiet, 0);
        targets_.Clear();
        return;
    }
    // Data in memory counts once it is written to a cache file.
    if (registry && scheme_ != kSchemeFile && GetStorage() == kStoredInFile) {
        if (GetCacheRelation() == kListCache) registry->AddCacheBytes(bytesLoaded_);
        if (GetCacheRelation() == kListTemporary) registry->AddTemporaryBytes(bytesLoaded_);
    }
    // 204 and redirect replies have no content to sniff.
    if (!IsKindAnnounced() && !(http && (status == 204 || IsRedirectStatus(status)))) SniffAndAnnounce(true);
    if (challenge) {
        // The window asks the user; RetryWithCredentials starts again.
        Unregister();
        connection->Close();
        AuthState state = status == 401 ? http->auth : http->proxyAuth;
        // Stored credentials are tried only once. When they were already sent and refused, the
        // window is asked instead.
        if (state != kAuthStoredSent && RetryWithStoredCredentials(*connection, *http, status)) {
            RemoveUser();
            finishing_ = false;
            return;
        }
        // 401 gives code 0 or 1 and 407 gives 2 or 3, with the odd code when stored credentials
        // were already refused.
        uint32_t code =
            status == 401 ? (state == kAuthStoredSent ? 1 : 0) : (state == kAuthStoredSent ? 3 : 2);
        RemoveUser();
        finishing_ = false;
        targets_.Broadcast(kMsgAuthNeeded, code, id_, kAll, 0);
        return;
    }
    if (redirect) {
        FollowRedirect();
        return;
    }
    // Under strategy 2, a server error page that looks stock is discarded, and the program's own
    // error takes its place.
    if (http && GetUrlSettings().httpErrorStrategy == 2 && !IsInlineLoad() && status != 200 &&
        status != 204 && !IsRedirectStatus(status) && IsStockErrorPage()) {
        ReleaseContent();
        FreeBuffer();
        SetStorage(kStoredNowhere);
        DeleteCacheFile();
        FailLoad(ErrorForHttpStatus(status), kShownNotQuiet);
        return;
    }
    if (http && !IsKindAnnounced() && !IsInlineLoad()) AnnounceContent(kShownNotQuiet);
    if (!IsInlineLoad()) targets_.Broadcast(kMsgMoreData, id_, kLoadLoaded << 8, kShownNotQuiet, 0);
    // An image is decoded to its end before its windows hear that it loaded.
    DeliverImageData(true);
    targets_.Broadcast(kMsgLoadStatus, id_, kLoadLoaded << 8, kNotQuiet, 0);
    // The Date header replaces http->date only when the connection has one.
    if (http && connection && connection->ReplyDate()) http->date = connection->ReplyDate();
    Unregister();
    DropConnection();
    // DeleteCacheFile acts on fileName_, so the old name is swapped in for the call and the
    // current one is put back.
    if (!previousFileName_.empty() && previousFileName_ != fileName_) {
        std::string current = fileName_;
        fileName_ = previousFileName_;
        DeleteCacheFile();
        fileName_ = current;
    }
    previousFileName_.clear();
    DeliverData(true);
    if (pageContent_ && pageContent_->HasPendingWork()) {
        // The page's scripts run first; 0x8221 brings us back.
        if (MessageHandler* first = registeredWith_ ? registeredWith_ : FirstTarget())
            RegisterFor(first, kMsgScriptsPending, id_);
        targets_.Broadcast(kMsgScriptsPending, id_, 0, kNotInline, 0);
        return;
    }
    Finish();
}

// An FTP transfer has begun. The listing flag picks the kind, which is then announced for shown
// loads.
void UrlRecord::OnFtpDataStarted(uint32_t connectionId, uint32_t listing) {
    FtpPart* ftp = GetFtpPart();
    if (!ftp || !ProducerMatches(connectionId) || GetLoadStatusHere() != kLoadLoading) return;
    loadTime_ = lastUse_ = UrlClockNow();
    ftp->listing = listing != 0;
    if (ftp->listing) {
        // The page made of the listing is HTML whatever the folder's name:
        // a window's viewer choice goes by this type.
        SetContentType("text/html");
        SetContentKindHere(kKindHtml);
    } else
        GuessKindFromExtension();
    if (!IsInlineLoad() && GetContentKind() != kKindNotYetKnown && !IsKindAnnounced())
        AnnounceContent(kShownNotQuiet);
}

bool UrlRecord::FinishFtpTransfer() {
    FtpPart* ftp = GetFtpPart();
    auto* connection = dynamic_cast<FtpConnection*>(ftp->connection);
    // The login state restarts after each transfer; plain file transfers need nothing more.
    ftp->loginState = 0;
    if (!connection || !ftp->listing) return true;
    char title[128];
    if (LoadStringResource(kStringListingTitle, title, sizeof title) <= 0)
        std::snprintf(title, sizeof title, "%s", "Directory listing of ");
    FtpUrlParts parts;
    // The listing gets a link to the parent folder only when the URL parses and its path holds
    // more than slashes.
    bool parentLink = ParseFtpUrl(name_, parts) && !SplitPathIsEmpty(parts.path);
    if (!BuildFtpListing(parentLink, connection->GetServerMessage(), connection->GetUser(), title)) {
        // A store error from the listing build is reported as it is, else the cache write error.
        FailLoad(StoreError() ? StoreError() : kErrCannotWriteCache, kShownNotQuiet);
        return false;
    }
    // The raw reply was never shown: the page goes to the content from its
    // start; the end follows with the rest of the load.
    ReleaseContent();
    if (!IsInlineLoad()) DeliverData(false);
    targets_.Broadcast(kMsgLoadStatus, id_, GetLoadStatusHere() << 8, kNotQuiet, 0);
    return true;
}

// Sets up splitting of a multipart reply. The splitter posts its part messages through the sink to
// the record's handler, or to the first target when there is none. It takes reads through
// ReadFromProducer and Read in HandleMessage and OnEnd; with no HTTP part or handler, the reply
// loads as one body.
void UrlRecord::StartMultipart(const std::string& parameters) {
    HttpPart* http = GetHttpPart();
    MessageHandler* handler = registeredWith_ ? registeredWith_ : FirstTarget();
    if (!http || !handler) return;
    std::string boundary = BoundaryOf(parameters);
    http->splitterSink = std::make_unique<HandlerSink>(handler);
    http->splitter = std::make_unique<MultipartSplitter>(*http->splitterSink, boundary.c_str(),
                                                         GetNetSettings().NetworkBufferBytes());
    http->multipartActive = true;
    // Id 0 matches the zero p1 that HandlerSink posts, so the three part messages reach this
    // record's state machine.
    for (uint32_t m : {kMsgPartBegins, kMsgPartData, kMsgPartEnds}) RegisterFor(handler, m, 0);
}

MultipartSplitter* UrlRecord::ActiveSplitter() const {
    HttpPart* http = GetHttpPart();
    return http && http->multipartActive ? http->splitter.get() : nullptr;
}

int32_t UrlRecord::ReadFromProducer(MessageSource* producer, char* into, int32_t size) {
    // While splitting, ReceiveData gets the current part's bytes in place of the raw stream.
    if (MultipartSplitter* splitter = ActiveSplitter()) return splitter->ReadPart(into, size);
    return producer->ReadData(into, size);
}

// A new part replaces the last one: its stored data, file and counters are cleared, and the new
// kind is announced at once.
void UrlRecord::OnPartBegins() {
    MultipartSplitter* splitter = ActiveSplitter();
    if (!splitter || GetLoadStatusHere() != kLoadLoading) return;
    std::string type = splitter->TakePartType();
    // A part with no type is ignored, and the previous part's content stays.
    if (type.empty()) return;
    // The part replaces the content of the one before.
    bool replacesImage = IsImage();
    GetHttpPart()->contentType = type;
    ReleaseContent();
    CloseOpenFile();
    if (GetStorage() == kStoredInFile) DeleteCacheFile();
    FreeBuffer();
    SetStorage(kStoredNowhere);
    contentLength_ = bytesLoaded_ = 0;
    kept_ = newBytes_ = delivered_ = 0;
    SetContentKindHere(KindFromContentType(type.c_str(), name_.c_str(), nullptr));
    SetKindAnnounced(true);
    // p2 is 1 when the record had not been visited yet.
    targets_.Broadcast(kMsgContentKnown, id_, (status_ & kStatusVisited) ? 0 : 1, kShownNotQuiet, 0);
    SetVisited(true);
    if (replacesImage) targets_.Broadcast(kMsgPartReplaces, id_, 0, kInlineNotQuiet, 0);
}

void UrlRecord::OnPartData() {
    if (!ActiveSplitter() || GetLoadStatusHere() != kLoadLoading) return;
    int32_t n = ReceiveData();
    // Parts have no known length, so progress is always of the unknown kind.
    if (n <= 0) return;
    if (IsInlineLoad()) {
        targets_.Broadcast(kMsgInlineProgressUnknown, id_, static_cast<uint32_t>(n), kInlineNotQuiet, 0);
    } else if (IsKindAnnounced()) {
        targets_.Broadcast(kMsgProgressUnknown, id_, static_cast<uint32_t>(n), kShownNotQuiet, 0);
        // More-data notices go out only for records on the general list.
        if (pageContent_ && GetCacheRelation() == kListGeneral)
            targets_.Broadcast(kMsgMoreData, id_, GetLoadStatusHere() << 8, kShownNotQuiet, 0);
    }
}

void UrlRecord::OnPartEnds() {
    MultipartSplitter* splitter = ActiveSplitter();
    if (!splitter || GetLoadStatusHere() != kLoadLoading) return;
    splitter->PartEndHeard();
    MessageSource* connection = GetConnection();
    // The end of the last part, after the input has ended, completes the whole load.
    if (splitter->InputEnded() && connection) {
        OnEnd(connection->Serial());
        return;
    }
    // The part is whole: the windows show it.
    CloseOpenFile();
    DeliverData(true);
    targets_.Broadcast(kMsgMoreData, id_, GetLoadStatusHere() << 8, kNotQuiet, 0);
}

// Decrypts the stored file into a new cache file, keeping the content type that the decryption
// reports. On success, the new file replaces the old one and the lengths follow its size. On any
// error, the partial output is removed and the old file stays.
int32_t UrlRecord::DecryptCardFile() {
    UrlRegistry* registry = UrlRegistry::Instance();
    if (registry == nullptr) return kErrCardUndefined;
    CloseOpenFile();
    DecryptContext* context = registry->FindDecryptContext(id_, true);
    if (context == nullptr) return registry->LastCardError();
    std::FILE* in = OpenLocalFile("rb");
    std::string path = registry->NewCacheFileName(CacheFileExtension().c_str());
    std::FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    int32_t error = in && out ? 0 : kErrCannotWriteCache;
    std::string type;
    struct stat st;
    // left counts file bytes not yet read; when the file cannot be opened or measured it is 0.
    int32_t left = in && stat(GetLocalFilePath().c_str(), &st) == 0 ? static_cast<int32_t>(st.st_size) : 0;
    char block[DecryptContext::kOutputSize];
    int32_t held = 0;  // bytes of block not yet taken by the library
    bool done = false;
    while (error == 0 && !done) {
        // The block is topped up only when it has room and file bytes remain.
        if (held < (int32_t)sizeof block && left > 0) {
            int32_t n = static_cast<int32_t>(std::fread(block + held, 1, sizeof block - held, in));
            if (n <= 0) {
                error = kErrCannotOpenFile;
                break;
            }
            held += n;
            left -= n;
        }
        int32_t consumed = 0, length = 0;
        const char* output = nullptr;
        const char* found = nullptr;
        // The last argument tells the library that the whole file is in the block.
        error = context->Decrypt(block, held, &consumed, &output, &length, &found, left == 0);
        if (error != 0) break;
        // The first non-empty type the library reports is the one kept.
        if (found && *found && type.empty()) type = found;
        if (length > 0 && std::fwrite(output, 1, static_cast<size_t>(length), out) != static_cast<size_t>(length))
            error = kErrCannotWriteCache;
        context->Consume(length);
        // Unconsumed bytes move to the front of the block. For a 10-byte file read at once, held
        // is 10 and left is 0; when all 10 are consumed, held drops to 0 and the loop is done.
        std::memmove(block, block + consumed, static_cast<size_t>(held - consumed));
        held -= consumed;
        if (left == 0 && held == 0) done = true;
    }
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0 && error == 0) error = kErrCannotWriteCache;
    registry->CloseDecryptContext(context);
    if (error == 0 && !type.empty()) {
        // A decrypted type the program cannot show fails the decryption.
        int kind = KindFromContentType(type.c_str(), name_.c_str(), nullptr);
        // A type the program cannot show is no document of ours.
        if (kind == kKindUnknownType) error = kErrCannotDecrypt;
        else SetContentKindHere(kind);
    }
    if (error != 0) {
        if (!path.empty()) std::remove(path.c_str());
        return error;
    }
    DeleteCacheFile();
    size_t sep = path.find_last_of("\\/");
    // Only the last part of the path is kept as the file name, whether the separator is '/' or
    // '\\'.
    fileName_ = sep == std::string::npos ? path : path.substr(sep + 1);
    // The loaded and total lengths both become the size of the decrypted file.
    if (stat(path.c_str(), &st) == 0) bytesLoaded_ = contentLength_ = static_cast<int32_t>(st.st_size);
    return 0;
}

// Completes a load once delivery is through. It frees the memory copy of filed data, drops OnEnd's
// extra user, and tells shown windows that the content is ready and loaded; the targets are kept
// only while plug-ins still read.
void UrlRecord::Finish() {
    if (GetStorage() == kStoredInFile) FreeBuffer();
    if (finishing_) RemoveUser();
    finishing_ = false;
    if (!IsInlineLoad()) {
        if (pageContent_) targets_.Broadcast(kMsgLoadNotice, kNoticeContentReady, id_, kShownNotQuiet, 0);
        targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kShownNotQuiet, 0);
    }
    // Plug-in streams that still take the data keep the targets.
    if (!FeedPlugins(0)) {
        // The hop count restarts on both paths, so a later load of this record starts a fresh
        // chain.
        redirectHops_ = 0;
        return;
    }
    Unregister();
    targets_.Clear();
    redirectHops_ = 0;
}

// Follows a 301 or 302 reply. It finds the record for the Location, with any fragment split off,
// and ends this load. It stops when the chain passes kMaxRedirects hops, keeps the target unless
// it leads back here, and moves every waiting window to the target with the hop count raised by
// one.
void UrlRecord::FollowRedirect() {
    HttpPart* http = GetHttpPart();
    UrlRegistry* registry = UrlRegistry::Instance();
    std::string location = http->location;
    http->redirectTarget.reset();
    UrlHandle next;
    if (registry) {
        std::string base = location.substr(0, location.find('#'));
        std::string fragment =
            location.find('#') == std::string::npos ? std::string() : location.substr(location.find('#') + 1);
        UrlHandle self(this, nullptr);
        next = registry->Find(&self, base.c_str(), fragment.empty() ? nullptr : fragment.c_str(), false);
    }
    // This load ends before the target is checked, so the failures below fail a record that no
    // longer has a connection.
    Unregister();
    DropConnection();
    RemoveUser();
    finishing_ = false;
    if (next.IsEmpty()) {
        FailLoad(kErrUrlIllegalAddress, kShownNotQuiet);
        return;
    }
    // With redirectHops_ already at kMaxRedirects, the next hop fails.
    if (redirectHops_ + 1 > kMaxRedirects) {
        // A chain of redirects that does not end (A to B to A) stops here.
        FailLoad(kErrTooManyRedirects, kShownNotQuiet);
        return;
    }
    // Keep the target unless its own chain leads back here.
    bool cycle = next.Record() == this;
    // The walk follows each record's redirect record. It stops at null, at a return to this record
    // (a cycle), or when the chain comes back to the target itself.
    for (UrlRecord* r = next.Record(); r && !cycle;) {
        UrlRecord* after = r->GetRedirectRecord();
        cycle = after == this;
        if (after == next.Record()) break;
        r = after;
    }
    if (!cycle) http->redirectTarget = std::make_unique<UrlHandle>(next);
    http->location.clear();
    targets_.Broadcast(kMsgRedirected, id_, next->GetId(), kAll, 0);
    // Every waiting window now waits for the new record.
    struct Waiter {
        MessageHandler* handler;
        bool isInline, flagC;
    };
    // The targets are copied before Clear empties the list that the loop below would otherwise
    // read.
    std::vector<Waiter> waiters;
    for (ListNode* n = static_cast<NodeList&>(targets_).First(); n; n = n->Next()) {
        auto* t = static_cast<MessageTarget*>(n);
        waiters.push_back({t->handler, t->isInline, t->flagC});
    }
    targets_.Clear();
    UrlHandle origin(this, nullptr);
    for (const Waiter& w : waiters) {
        // A target that is already loaded is requested with the reload flag of this load; any
        // other target starts loading.
        if (next->GetLoadStatusHere() == kLoadLoaded) {
            next->RequestLoadInternal(w.handler, origin, false, w.isInline,
                                      (flags_ & kFlagReloadStarted) != 0, w.flagC, redirectHops_ + 1);
        } else {
            (void)next->StartLoadInternal(w.handler, origin, w.isInline, false, w.flagC, redirectHops_ + 1);
        }
    }
    redirectHops_ = 0;
}

// Reads at most 4095 stored bytes, with room left for the terminator, and compares their title
// with the reply.
bool UrlRecord::IsStockErrorPage() const {
    // A server's own error page: its title begins with "error" or repeats the
    // status line.
    char head[4096];
    int32_t n = const_cast<UrlRecord*>(this)->ReadLocalData(0, sizeof head - 1, head);
    if (n <= 0) return true;  // nothing of its own to show
    head[n] = 0;
    std::string page = Lower(head);
    size_t t = page.find("<title>");
    std::string title;
    if (t != std::string::npos) {
        size_t e = page.find("</title>", t);
        // 7 is the length of "<title>"; without "</title>" the title runs to the end of the bytes
        // read.
        title = page.substr(t + 7, e == std::string::npos ? std::string::npos : e - t - 7);
    } else {
        size_t start = page.find_first_not_of(" \t\r\n");
        // With no title tag, the first 80 characters after the leading white space stand in for
        // the title.
        title = start == std::string::npos ? std::string() : page.substr(start, 80);
    }
    while (!title.empty() && std::isspace(static_cast<unsigned char>(title.front()))) title.erase(0, 1);
    if (title.compare(0, 5, "error") == 0) return true;
    const HttpPart* http = GetHttpPart();
    std::string code = std::to_string(http ? http->status : 0);
    // The status is compared as digits, as in "404".
    if (title.find(code) != std::string::npos) return true;
    // Both sides are compared in lower case.
    return http && !http->statusText.empty() && title.find(Lower(http->statusText)) != std::string::npos;
}
