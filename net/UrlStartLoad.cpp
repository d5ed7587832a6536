// Starting a load: the asking window becomes a target, the scheme chooses
// what produces the bytes, and the record registers for its reports.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "core/MessageSource.h"
#include "core/StringHelpers.h"
#include "core/MessageBoxes.h"
#include "net/Base64.h"
#include "net/FtpConnection.h"
#include "net/HttpConnection.h"
#include "net/HttpsConnectionMaker.h"
#include "net/LocalFileReader.h"
#include "net/NetSettings.h"
#include "net/NewsLoads.h"
#include "net/SmtpConnection.h"
#include "net/SniffContent.h"
#include "net/UrlErrors.h"
#include "net/UrlPageContent.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlReloadPolicy.h"
#include "net/UrlSettings.h"

namespace {

// A filter of zero lets a broadcast reach every target; kNotInline is passed where only the
// targets that did not ask for an inline load should hear.
constexpr uint32_t kAll = 0;
constexpr uint32_t kNotInline = MessageTargetList::kOnlyNotInline;

// Hooks for news loads, null until set; StartLoadInternal calls the starter only when one is set,
// and a news record without one fails as an illegal address.
NewsLoadStarter g_newsLoadStarter = nullptr;
NewsCredentialsSupplier g_newsCredentials = nullptr;

}  // namespace

void SetNewsLoadStarter(NewsLoadStarter starter) {
    g_newsLoadStarter = starter;
}

NewsLoadStarter GetNewsLoadStarter() {
    return g_newsLoadStarter;
}

void SetNewsCredentialsSupplier(NewsCredentialsSupplier supplier) {
    g_newsCredentials = supplier;
}

NewsCredentialsSupplier GetNewsCredentialsSupplier() {
    return g_newsCredentials;
}

// The public entry: flagB is false and the hop count starts at zero, so a fresh start never
// inherits a redirect count.
int UrlRecord::StartLoad(MessageHandler* target, const UrlHandle& origin, bool isInline, bool quiet) {
    return StartLoadInternal(target, origin, isInline, false, quiet, 0);
}

// Announces the content kind once per load; the value is 1 only for a record not yet visited, and
// the record is then marked visited, so later announcements carry 0.
void UrlRecord::AnnounceContent(uint32_t filter) {
    if (IsKindAnnounced()) return;
    SetKindAnnounced(true);
    targets_.Broadcast(kMsgContentKnown, id_, (status_ & kStatusVisited) ? 0 : 1, filter, 0);
    SetVisited(true);
}

// Returns 0 when the load started, joined or ended at once, -1 when this exact target already
// waits on the running load, and otherwise the nonzero error from the producer's Connect.
int UrlRecord::StartLoadInternal(MessageHandler* target, const UrlHandle& origin, bool isInline, bool flagB,
                                 bool quiet, int hops) {
    if (target == nullptr) return 0;
    AttachLoadMachine();
    bool loading = GetLoadStatusHere() == kLoadLoading;
    // A finished load's targets are dropped, so only callers of the new load hear its reports.
    if (!loading && !targets_.IsEmpty()) targets_.Clear();
    // The match covers the flags too: the same window asking inline and not inline holds two
    // entries.
    bool present = targets_.ContainsEntry(target, isInline, flagB, quiet);
    if (!present)
        targets_.Add(target,
                     MessageTargetList::EntryFlags(isInline, flagB, quiet) | MessageTargetList::kNewEntry);
    if (loading) {
        if (present) return -1;
        // Joins the load under way: hears what the others heard so far.
        if (!quiet) {
            if (!isInline && IsKindAnnounced())
                target->Post(kMsgContentKnown, id_, (status_ & kStatusVisited) ? 0 : 1);
            // Progress is replayed only once bytes have arrived; inline targets get the message id
            // two above the plain one, e.g. kMsgProgressKnown becomes kMsgProgressKnown + 2.
            if (bytesLoaded_ > 0) {
                uint32_t m = contentLength_ > 0 ? kMsgProgressKnown : kMsgProgressUnknown;
                if (isInline) m += 2;
                target->Post(m, id_, static_cast<uint32_t>(bytesLoaded_));
            }
        }
        return 0;
    }
    // Stored before the internal branch, so generated pages keep the hop count as well.
    redirectHops_ = hops;
    // Internal pages return before the reset below, since a "zintu:N" document already lives in
    // the record.
    if (scheme_ == kSchemeInternal) return StartInternal(origin, quiet);
    ReleaseContent();
    SetKindAnnounced(false);
    delivered_ = 0;
    bytesLoaded_ = 0;
    SetInlineLoad(isInline);

    if (scheme_ == kSchemeFile) return StartLocalFile(target, quiet);

    // Every other scheme loads into a cache file of its own.
    SetEncoding(0);
    // The cache file is deleted here only while previousFileName_ is empty; otherwise it is left
    // in place and only the buffer is freed.
    if (GetStorage() == kStoredInFile && previousFileName_.empty()) DeleteCacheFile();
    if (GetStorage() != kStoredNowhere) {
        FreeBuffer();
        SetStorage(kStoredNowhere);
    }
    const bool news = scheme_ == kSchemeNews || scheme_ == kSchemeSnews;
    bool network = IsHttpRecord() || scheme_ == kSchemeFtp || scheme_ == kSchemeMailto || news;
    // Offline mode fails every network scheme before any connection is made; file and internal
    // records were handled above and still load.
    if (network && GetUrlSettings().offlineMode) {
        ReportStartFailure(kLoadEmpty, kErrOffline, quiet);
        return 0;
    }
    // FTP, gopher and wais go out as HTTP requests only when a proxy is set for the scheme;
    // without one, FTP connects directly and gopher and wais fall through to the failure at the
    // end.
    if (IsHttpRecord() || ((scheme_ == kSchemeFtp || scheme_ == kSchemeGopher || scheme_ == kSchemeWais) &&
                           HasProxyForScheme(scheme_)))
        return StartHttp(target, origin, quiet);
    if (scheme_ == kSchemeFtp) return StartFtp(target, quiet);
    // A mailto record that carries no mail falls through to the illegal-address failure.
    if (scheme_ == kSchemeMailto && CarriesMail()) return StartMail(target, quiet);
    if (news && g_newsLoadStarter) {
        DropConnection();
        return g_newsLoadStarter(*this, target, quiet);
    }
    // No producer for this scheme in this program.
    ReportStartFailure(kLoadFailed, kErrUrlIllegalAddress, quiet);
    return 0;
}

// The status travels in the bits above the low eight; the error goes only to targets that did not
// ask for an inline load, and the target list is cleared even when quiet, so no one stays attached
// to a failed start.
void UrlRecord::ReportStartFailure(int status, int32_t error, bool quiet) {
    SetLoadStatus(status);
    if (!quiet) {
        targets_.Broadcast(kMsgLoadStatus, id_, static_cast<uint32_t>(status) << 8, kAll, 0);
        targets_.Broadcast(kMsgLoadError, static_cast<uint32_t>(error), id_, kNotInline, 0);
    }
    targets_.Clear();
}

int UrlRecord::StartHttp(MessageHandler* target, const UrlHandle& origin, bool quiet) {
    DropConnection();
    formPending_ = false;
    HttpPart* http = nullptr;
    // A proxied record gets a new HttpPart on each start, so its method is GET, nothing is pending
    // and its date fields are empty.
    if (IsHttpRecord()) {
        http = MakeHttpPart();
    } else {
        auto part = std::make_unique<ProxiedPart>();
        part->proxy = std::make_unique<HttpPart>();
        http = part->proxy.get();
        schemePart_ = std::move(part);
    }
    RequestTarget where;
    // A missing part or a request target that cannot be built within kUrlScratchSize fails as an
    // illegal address.
    if (!http || !GetRequestTarget(*this, kUrlScratchSize, where)) {
        ReportStartFailure(kLoadFailed, kErrUrlIllegalAddress, quiet);
        return 0;
    }
    // Caches are bypassed only for a reload that goes through a proxy.
    bool noCache = where.useProxy && (flags_ & kFlagReloadStarted);
    Connection* made = nullptr;
    // The secure maker may be unset; made then stays null and the cast below fails the start.
    if (scheme_ == kSchemeHttps) {
        if (HttpsConnectionMaker makeHttps = GetHttpsConnectionMaker())
            made = makeHttps(target, http->method, where.host.c_str(), where.port, where.uri.c_str(),
                             where.useProxy, noCache);
    } else {
        made = new HttpConnection(target, http->method, where.host.c_str(), where.port, where.uri.c_str(),
                                  where.useProxy, noCache);
    }
    auto* connection = dynamic_cast<HttpConnection*>(made);
    if (connection == nullptr) {
        // Without a secure layer an https address fails at its start rather
        // than going out unprotected.
        delete made;
        ReportStartFailure(kLoadFailed, kErrUrlIllegalAddress, quiet);
        return 0;
    }
    http->connection = connection;
    // The security level is posted here only for connections that are not https.
    if (scheme_ != kSchemeHttps) target->Post(kMsgSecurityLevel, connection->Serial(), 0);
    if (!origin.IsEmpty() && origin.GetName()) connection->SetReferrer(origin.GetName());
    // The pending body is used once: bodyPending is cleared after it is handed over, so the next
    // start of the same POST takes the kept-reply branch.
    if (http->method == kMethodPost) {
        if (http->bodyPending) {
            if (http->upload) {
                // The source's bytes begin with their own headers.
                connection->SetBodyStream(http->upload.get());
                RegisterFor(target, kMsgUploadProgress, connection->Serial());
            } else {
                connection->SetBody(http->body.c_str());
                if (!http->bodyContentType.empty())
                    connection->SetBodyContentType(http->bodyContentType.c_str());
            }
            http->bodyPending = false;
        } else {
            // A form is not sent twice without being asked: the kept reply stands.
            SetLoadStatus(kLoadLoaded);
            SetContentKindHere(kKindHtml);
            SetStorage(kStoredNowhere);
            SetKindAnnounced(true);
            targets_.Broadcast(kMsgContentKnown, id_, 0, kNotInline | MessageTargetList::kSkipQuiet, 0);
            targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kNotInline | MessageTargetList::kSkipQuiet,
                               0);
            DropConnection();
            targets_.Clear();
            return 0;
        }
    }
    // Without a Last-Modified (the cache index keeps none), the reply's Date
    // says as well since when the kept copy stands.
    const std::string& since = http->lastModifiedText.empty() ? http->date : http->lastModifiedText;
    // pendingConditional_ is cleared on every start, so If-Modified-Since goes with at most one
    // request per setting.
    if (pendingConditional_ && !since.empty()) connection->SetIfModifiedSince(since.c_str());
    pendingConditional_ = false;
    // Each request begins with no credentials asked for or sent, for the server and for the proxy
    // alike.
    http->auth = kAuthNone;
    http->proxyAuth = kAuthNone;
    // Stored headers go only with true HTTP records, never with a proxied FTP, gopher or wais
    // request.
    if (IsHttpRecord()) SendStoredHeaders(*connection, *http, where);
    // Registration and the loading status come before Connect; a nonzero result undoes both,
    // reports kLoadEmpty and hands the result back as the error.
    RegisterForConnection(target, connection->Serial());
    SetLoadStatus(kLoadLoading);
    int result = connection->Connect();
    if (result == 0) return 0;
    DropConnection();
    Unregister();
    ReportStartFailure(kLoadEmpty, result, quiet);
    return result;
}

int UrlRecord::StartMail(MessageHandler* target, bool quiet) {
    DropConnection();
    formPending_ = false;
    // Reached only when CarriesMail() held, so the part is expected to exist here.
    MailPart* mail = GetMailPart(false);
    // sent is set before Connect, so even a mail whose connection failed is reported as loaded on
    // a later start and not sent again.
    if (mail->sent) {
        // A mail that went out is not sent again by showing its record.
        SetLoadStatus(kLoadLoaded);
        targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kAll, 0);
        targets_.Clear();
        return 0;
    }
    // "host" or "host:port".
    std::string host = GetNetSettings().mailServer;
    // The last colon splits off the port: "smtp:587" gives host "smtp" and port 587; a port of 0
    // or above 65535 keeps 25, but the host is cut at the colon all the same.
    uint16_t port = 25;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        const unsigned long given = std::strtoul(host.c_str() + colon + 1, nullptr, 10);
        if (given > 0 && given < 65536) port = static_cast<uint16_t>(given);
        host.resize(colon);
    }
    // An unset server, or one like ":25" that leaves no host, fails without a connection.
    if (host.empty()) {
        ReportStartFailure(kLoadEmpty, kErrNoMailServer, quiet);
        return 0;
    }
    auto* connection = new SmtpConnection(target, host.c_str(), port, mail->to.c_str(), mail->cc.c_str(),
                                          mail->bcc.c_str(), mail->from.c_str(), mail->subject.c_str(),
                                          mail->contentType.c_str(), mail->body.c_str(), mail->message.get());
    mail->connection = connection;
    mail->sent = true;
    // The refusals listed are only those of this sending.
    mail->refused.clear();
    RegisterForConnection(target, connection->Serial());
    // Beyond the usual connection reports, the target also hears each refused recipient.
    RegisterFor(target, kMsgRecipientRefusedReport, connection->Serial());
    SetLoadStatus(kLoadLoading);
    const int result = connection->Connect();
    if (result == 0) return 0;
    DropConnection();
    Unregister();
    ReportStartFailure(kLoadEmpty, result, quiet);
    return result;
}

int UrlRecord::StartFtp(MessageHandler* target, bool quiet) {
    DropConnection();
    FtpUrlParts parts;
    // A name too long for the scratch buffer, one that does not parse, or one without a host fails
    // as an illegal address.
    if (name_.size() >= kUrlScratchSize || !ParseFtpUrl(name_, parts) || parts.login.host.empty()) {
        ReportStartFailure(kLoadFailed, kErrUrlIllegalAddress, quiet);
        return 0;
    }
    auto part = std::make_unique<FtpPart>();
    part->uploadFile = DecodePercentEscapes(parts.upload);
    std::string host = DecodePercentEscapes(parts.login.host);
    auto* connection = new FtpConnection(
        target, host.c_str(), parts.login.port, parts.path.c_str(),
        parts.login.hasUser ? parts.login.user.c_str() : nullptr,
        parts.login.hasPassword ? parts.login.password.c_str() : nullptr, parts.type,
        part->uploadFile.empty() ? nullptr : part->uploadFile.c_str());
    part->connection = connection;
    // The connection pointer is taken before the part moves into schemePart_, where it replaces
    // any earlier part.
    schemePart_ = std::move(part);
    target->Post(kMsgSecurityLevel, connection->Serial(), 0);
    RegisterForConnection(target, connection->Serial());
    SetLoadStatus(kLoadLoading);
    int result = connection->Connect();
    if (result == 0) return 0;
    DropConnection();
    Unregister();
    // Unlike HTTP and mail, an FTP start whose connection fails is marked kLoadFailed rather than
    // kLoadEmpty.
    ReportStartFailure(kLoadFailed, result, quiet);
    return result;
}

// The page of a local folder: generated at once.
void UrlRecord::StartLocalListing(bool quiet) {
    // Content already present is kept unless the stale-image flag is set; that flag is cleared
    // here, so it forces at most one release.
    if (!pageContent_ || (flags_ & kFlagStaleImage)) {
        flags_ &= static_cast<uint8_t>(~kFlagStaleImage);
        ReleaseContent();
    }
    SetContentKindHere(kKindHtml);
    SetLoadStatus(kLoadLoaded);
    // The kind is announced once, and only for a load that is not inline.
    if (!IsKindAnnounced() && !IsInlineLoad()) {
        SetKindAnnounced(true);
        if (!quiet) targets_.Broadcast(kMsgContentKnown, id_, (status_ & kStatusVisited) ? 0 : 1, kNotInline, 0);
        SetVisited(true);
    }
    char title[128];
    // The fallback title is used when the resource is missing or empty, that is, when the lookup
    // returns zero or less.
    if (LoadStringResource(kStringListingTitle, title, sizeof title) <= 0)
        std::snprintf(title, sizeof title, "%s", "Directory listing of ");
    if (!BuildLocalListing(title)) {
        // The store's own error is reported when it has one, else kErrCannotWriteCache.
        FailLoad(StoreError() ? StoreError() : kErrCannotWriteCache, MessageTargetList::kSkipQuiet);
        return;
    }
    loadTime_ = lastUse_ = UrlClockNow();
    delivered_ = 0;
    // Inline loads get no data here; they read the stored page themselves.
    if (!IsInlineLoad()) {
        DeliverData(false);
        DeliverData(true);
    }
    if (GetStorage() == kStoredInFile) FreeBuffer();
    if (!quiet) targets_.Broadcast(kMsgLoadNotice, kNoticeLoaded, id_, kAll, 0);
    // The listing was finished at once, so the load ends within this call.
    targets_.Clear();
}

int UrlRecord::StartInternal(const UrlHandle& origin, bool quiet) {
    // Skips the six characters of "zintu:"; a name no longer than that yields "", which matches no
    // page.
    const char* page = name_.size() > 6 ? name_.c_str() + 6 : "";  // after "zintu:"
    using Generator = void (UrlRegistry::*)(const UrlHandle&);
    static const struct {
        const char* name;
        Generator make;
    } kPages[] = {{"cache", &UrlRegistry::MakeCachePage},
                  {"drives", &UrlRegistry::MakeDrivesPage},
                  {"plugins", &UrlRegistry::MakePluginsPage},
                  {"about", &UrlRegistry::MakeAboutPage},
                  {"history", &UrlRegistry::MakeHistoryPage}};
    UrlRegistry* registry = UrlRegistry::Instance();
    for (const auto& p : kPages) {
        // Without a registry no page matches and the name falls to the kept-document check.
        if (std::strcmp(page, p.name) != 0 || registry == nullptr) continue;
        // A new page each time: what was generated before is stale.
        ReleaseContent();
        FreeBuffer();
        SetStorage(kStoredNowhere);
        SetLoadStatus(kLoadLoading);
        UrlHandle self(this, nullptr);
        (registry->*p.make)(self);
        return 0;
    }
    // "zintu:N": a document the program made itself, already in the record.
    if (GetContentKind() == kKindHtml) {
        SetOrigin(origin);
        SetLoadStatus(kLoadLoaded);
        targets_.Clear();
        return 0;
    }
    SetLoadStatus(kLoadFailed);
    if (!quiet) targets_.Broadcast(kMsgLoadError, kErrUrlIllegalAddress, id_, kNotInline, 0);
    targets_.Clear();
    return 0;
}

int UrlRecord::StartLocalFile(MessageHandler* target, bool quiet) {
    if (IsTempFileCopy()) {
        // The file of an earlier listing of this folder is ours: the folder
        // itself is read again.
        DeleteCacheFile();
        SetTempFileCopy(false);
    }
    // The path is worked out from the name once and then kept in fileName_.
    if (fileName_.empty()) fileName_ = LocalPathOfFileUrl(name_.c_str());
    // Without a registry an empty path falls through, fails stat and is reported as a file that
    // cannot be opened.
    if (fileName_.empty()) {
        // A file: address without a file name shows the drives.
        if (UrlRegistry* registry = UrlRegistry::Instance()) {
            ReleaseContent();
            FreeBuffer();
            SetStorage(kStoredNowhere);
            SetLoadStatus(kLoadLoading);
            registry->MakeDrivesPage(UrlHandle(this, nullptr));
            return 0;
        }
    }
    SetStorage(kStoredInFile);
    struct stat st;
    // An empty path or a failing stat both count as a missing file.
    bool exists = !fileName_.empty() && stat(fileName_.c_str(), &st) == 0;
    if (exists && (st.st_mode & S_IFMT) == S_IFDIR) {
        StartLocalListing(quiet);
        return 0;
    }
    // The kind is guessed before the existence check, so a missing file still ends with a guessed
    // kind.
    if (GetContentKind() == kKindNotYetKnown || GetContentKind() == kKindUnknownType)
        GuessKindFromExtension();
    if (!exists) {
        SetLoadStatus(kLoadFailed);
        // The failed status reaches every target even when quiet; only the error message is held
        // back.
        targets_.Broadcast(kMsgLoadStatus, id_, kLoadFailed << 8, kAll, 0);
        if (!quiet) targets_.Broadcast(kMsgLoadError, kErrCannotOpenFile, id_, kNotInline, 0);
        targets_.Clear();
        return 0;
    }
    SetLoadStatus(kLoadLoading);
    contentLength_ = static_cast<int32_t>(st.st_size);
    loadTime_ = lastUse_ = UrlClockNow();
    // The old connection goes before schemePart_ is replaced by the new FilePart.
    DropConnection();
    auto part = std::make_unique<FilePart>();
    auto* reader = new LocalFileReader(target, fileName_.c_str());
    part->reader = reader;
    schemePart_ = std::move(part);
    // A local read registers only for data, end and failure, not for the full set of connection
    // reports.
    for (uint32_t m : {kMsgDataReady, kMsgConnectionEnded, kMsgConnectionFailed})
        RegisterFor(target, m, reader->Serial());
    int result = reader->Connect();
    if (result == 0) return 0;
    // FailLoad reports the error and skips quiet targets.
    FailLoad(result, MessageTargetList::kSkipQuiet);
    return result;
}
