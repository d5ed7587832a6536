/*
 * Holds the data side of UrlRecord, plus process-wide state: the record id counter, the cache
 * folder and the two content factories. Records are built empty, from a name, or from a disk cache
 * index entry. Most getters first follow the http/https redirect chain to its end, which ChainEnd
 * bounds at kMaxRedirectChain hops. Scheme-specific data lives in a SchemePart made on demand:
 * http, ftp (whose proxy part answers for http) or mail. Loading messages and teardown go through
 * two static hooks; while they are null, OnMessage does nothing and the destructor skips teardown.
 */
#include "net/UrlRecord.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "core/StringHelpers.h"
#include "net/SniffContent.h"
#include "net/UrlImageContent.h"
#include "net/UrlPageContent.h"
#include "net/UrlRegistry.h"
#include "net/UrlSettings.h"

namespace {

// Ids start at 1 and are never reused, so the default 0 of id_ is never handed out before the
// counter wraps.
uint32_t g_nextRecordId = 1;
// Empty until SetUrlCacheDirectory is called; GetLocalFilePath prepends it as it stands, so with
// it empty a cache file name is a relative path.
std::string g_cacheDirectory;
PageContentFactory g_pageContentFactory = nullptr;
ImageContentFactory g_imageContentFactory = nullptr;

// http and https share the HttpPart and the redirect chain; every other scheme has neither.
bool IsHttpScheme(int scheme) {
    return scheme == kSchemeHttp || scheme == kSchemeHttps;
}

}  // namespace

void SetPageContentFactory(PageContentFactory factory) {
    g_pageContentFactory = factory;
}
PageContentFactory GetPageContentFactory() {
    return g_pageContentFactory;
}

void SetImageContentFactory(ImageContentFactory factory) {
    g_imageContentFactory = factory;
}
ImageContentFactory GetImageContentFactory() {
    return g_imageContentFactory;
}

void SetUrlCacheDirectory(const char* directory) {
    // A null directory clears the folder rather than keeping the old one.
    g_cacheDirectory = directory ? directory : "";
}
const std::string& UrlCacheDirectory() {
    return g_cacheDirectory;
}

HttpPart::HttpPart() : SchemePart(Kind::kHttp) {}
HttpPart::~HttpPart() = default;

// Shared by every constructor: the default one then drops the count to 0, the others keep 1.
void UrlRecord::InitCommon() {
    id_ = g_nextRecordId++;
    SetLoadStatus(kLoadNever);
    SetContentKindHere(kKindNotYetKnown);
    kind_ |= kKindNotDelivering;
    securityLevel_ = 10;
    refCount_ = 1;
}

UrlRecord::UrlRecord() {
    InitCommon();
    // The shared empty record starts with no count, so no release reaches zero on it.
    refCount_ = 0;
}

// A null name gives a record with no name and count 1; a name that fails to resolve is cleared, so
// Key and GetName answer null.
UrlRecord::UrlRecord(const char* name, bool resolve) {
    InitCommon();
    if (name == nullptr) return;
    if (!resolve) {
        name_ = name;
        return;
    }
    int scheme = kSchemeUnknown;
    if (ResolveUrlName(nullptr, name, ResolveOptions(), name_, scheme)) {
        scheme_ = static_cast<uint8_t>(scheme);
    } else {
        name_.clear();
    }
}

// The delegating call resolves the entry's name and sets the scheme. Only kSchemeHttp records get
// back their reply fields, file and lengths; other schemes keep just the content type.
UrlRecord::UrlRecord(const CacheIndexEntry& e) : UrlRecord(e.name.c_str(), true) {
    loadTime_ = e.loadTime;
    lastUse_ = e.lastUse;
    useCount_ = e.useCount;
    SetCacheRelation(kListCache);
    if (scheme_ == kSchemeHttp) {
        auto part = std::make_unique<HttpPart>();
        part->expires = e.expires;
        part->contentType = e.contentType;
        part->date = e.date;
        part->location = e.location;
        part->refreshUrl = e.refreshUrl;
        part->refreshDelay = e.refreshDelay;
        schemePart_ = std::move(part);
        if (!e.fileName.empty()) {
            fileName_ = e.fileName;
            SetStorage(kStoredInFile);
        }
        contentLength_ = static_cast<int32_t>(e.contentLength);
        bytesLoaded_ = static_cast<int32_t>(e.bytesLoaded);
        // Masked to the load-status field: loaded (2) stays 2, while loading (3), 6 and delivering
        // (7) all become empty (1).
        int status = e.loadStatus & 7;
        // A load that was under way when the index was written did not finish.
        SetLoadStatus(status == kLoadLoading || status == 6 || status == kLoadDelivering ? kLoadEmpty
                                                                                         : status);
        SetContentKindHere(e.contentKind);
    } else {
        contentType_ = e.contentType;
    }
    SetVisited(true);
}

UrlRecord::~UrlRecord() {
    // A record never leaves a registration or a producer behind.
    if (teardown_) teardown_(*this);
    if (openFile_) std::fclose(openFile_);
    if (!(flags_ & kFlagKeepFile)) DeleteCacheFile();
}

// From A in A→B→A: B's target is A, the start, so the walk stops and B is answered. A loop that
// does not pass through this record stops after 16 hops at whatever record was reached.
UrlRecord* UrlRecord::ChainEnd() {
    UrlRecord* r = this;
    for (int i = 0; i < kMaxRedirectChain; ++i) {
        UrlRecord* next = r->GetRedirectRecord();
        if (next == nullptr || next == this) break;
        r = next;
    }
    return r;
}

UrlRecord* UrlRecord::GetRedirectRecord() const {
    // An ftp or proxied part never yields a redirect here, even though GetHttpPart answers its
    // proxy part.
    if (!IsHttpScheme(scheme_) || !schemePart_ || schemePart_->GetKind() != SchemePart::Kind::kHttp)
        return nullptr;
    auto* http = static_cast<HttpPart*>(schemePart_.get());
    if (!http->redirectTarget || http->redirectTarget->IsEmpty()) return nullptr;
    return http->redirectTarget->Record();
}

const char* UrlRecord::GetName(bool chain) const {
    const UrlRecord* r = chain ? ChainEnd() : this;
    return r->name_.empty() ? nullptr : r->name_.c_str();
}

int UrlRecord::GetLoadStatus(bool chain) {
    // Resolving first makes a Location kept from the cache index count as a hop before the end is
    // taken.
    if (chain) ResolveRedirect();
    return (chain ? ChainEnd() : this)->GetLoadStatusHere();
}

void UrlRecord::ResolveRedirect() {
    // While the record loads, the Location is the live reply's, which the
    // load follows itself when it ends; only a kept one is resolved here.
    if (GetLoadStatusHere() == kLoadLoading || finishing_) return;
    HttpPart* http = IsHttpScheme(scheme_) ? GetHttpPart() : nullptr;
    UrlRegistry* registry = UrlRegistry::Instance();
    // Runs once per kept Location: the existing target, an empty Location or a missing registry
    // ends it.
    if (!http || http->location.empty() || http->redirectTarget || !registry) return;
    UrlHandle target = registry->FindWithFragment(http->location.c_str());
    // Cleared before the lookup's result is checked, so an address not in the registry is not
    // looked up again.
    http->location.clear();
    if (target.IsEmpty()) return;
    // A target whose own chain leads back here would make a loop.
    UrlRecord* r = target.Record();
    // Walks the target's own chain up to 16 hops; meeting this record leaves the record without a
    // target.
    for (int i = 0; r && i < kMaxRedirectChain; ++i, r = r->GetRedirectRecord()) {
        if (r == this) return;
    }
    http->redirectTarget = std::make_unique<UrlHandle>(target);
}

const char* UrlRecord::GetFileName(bool chain) const {
    const UrlRecord* r = chain ? ChainEnd() : this;
    return r->fileName_.empty() ? nullptr : r->fileName_.c_str();
}

// For ftp and proxied parts this answers the proxy's http part, which may be null, so the http
// getters also work for proxied loads.
HttpPart* UrlRecord::GetHttpPart() const {
    if (!schemePart_) return nullptr;
    switch (schemePart_->GetKind()) {
        case SchemePart::Kind::kHttp:
            return static_cast<HttpPart*>(schemePart_.get());
        case SchemePart::Kind::kFtp:
            return static_cast<FtpPart*>(schemePart_.get())->proxy.get();
        case SchemePart::Kind::kProxied:
            return static_cast<ProxiedPart*>(schemePart_.get())->proxy.get();
        default:
            return nullptr;
    }
}

FtpPart* UrlRecord::GetFtpPart() const {
    if (!schemePart_ || schemePart_->GetKind() != SchemePart::Kind::kFtp) return nullptr;
    return static_cast<FtpPart*>(schemePart_.get());
}

// Only for http and https; a part of another kind is replaced, and what it held is lost.
HttpPart* UrlRecord::MakeHttpPart() {
    if (!IsHttpScheme(scheme_)) return nullptr;
    if (!schemePart_ || schemePart_->GetKind() != SchemePart::Kind::kHttp)
        schemePart_ = std::make_unique<HttpPart>();
    return static_cast<HttpPart*>(schemePart_.get());
}

uint32_t UrlRecord::GetExpires() const {
    HttpPart* http = GetHttpPart();
    return http ? http->expires : 0;
}

std::string UrlRecord::GetRefreshUrl() const {
    HttpPart* http = ChainEnd()->GetHttpPart();
    return http ? http->refreshUrl : std::string();
}

int UrlRecord::GetRefreshDelay() const {
    HttpPart* http = ChainEnd()->GetHttpPart();
    // The kNoRefresh marker becomes -1, the value the header promises for a reply without Refresh.
    return http && http->refreshDelay != kNoRefresh ? http->refreshDelay : -1;
}

int UrlRecord::GetHttpStatus() const {
    HttpPart* http = ChainEnd()->GetHttpPart();
    return http ? http->status : 0;
}

std::string UrlRecord::GetLocation() const {
    HttpPart* http = ChainEnd()->GetHttpPart();
    return http ? http->location : std::string();
}

UrlHandle UrlRecord::GetRedirectTarget(bool deep) const {
    UrlRecord* next = GetRedirectRecord();
    if (!next) return UrlHandle();
    if (deep) return UrlHandle(const_cast<UrlRecord*>(this)->ChainEnd(), nullptr);
    // GetRedirectRecord being non-null guarantees that schemePart_ is an HttpPart with a non-empty
    // target.
    return *static_cast<HttpPart*>(schemePart_.get())->redirectTarget;
}

void UrlRecord::SetHttpMethod(uint16_t method) {
    if (HttpPart* http = MakeHttpPart()) http->method = method;
}

// Body text and upload source exclude each other: setting one drops the other. A null body is
// stored as empty, which GetPostBody reports as null.
void UrlRecord::SetPostData(const char* body, bool pending) {
    HttpPart* http = MakeHttpPart();
    if (!http) return;
    http->body = body ? body : "";
    http->bodyPending = pending;
    http->upload.reset();
}

// Only mailto records have a mail part; with make, a part of another kind is replaced.
MailPart* UrlRecord::GetMailPart(bool make) {
    if (scheme_ != kSchemeMailto) return nullptr;
    if (schemePart_ && schemePart_->GetKind() == SchemePart::Kind::kMail)
        return static_cast<MailPart*>(schemePart_.get());
    if (!make) return nullptr;
    schemePart_ = std::make_unique<MailPart>();
    return static_cast<MailPart*>(schemePart_.get());
}

void UrlRecord::SetMailFrom(const char* text) {
    if (MailPart* mail = GetMailPart(true)) mail->from = text ? text : "";
}

void UrlRecord::SetMailTo(const char* text) {
    if (MailPart* mail = GetMailPart(true)) mail->to = text ? text : "";
}

void UrlRecord::SetMailCc(const char* text) {
    if (MailPart* mail = GetMailPart(true)) mail->cc = text ? text : "";
}

void UrlRecord::SetMailBcc(const char* text) {
    if (MailPart* mail = GetMailPart(true)) mail->bcc = text ? text : "";
}

void UrlRecord::SetMailSubject(const char* text) {
    if (MailPart* mail = GetMailPart(true)) mail->subject = text ? text : "";
}

void UrlRecord::SetMailBody(const char* body, const char* contentType) {
    MailPart* mail = GetMailPart(true);
    if (!mail) return;
    mail->body = body ? body : "";
    mail->contentType = contentType ? contentType : "";
    mail->message.reset();
}

// The message brings its own content headers, so the body text and its type are dropped.
void UrlRecord::SetMailMessage(std::unique_ptr<UploadSource> message) {
    MailPart* mail = GetMailPart(true);
    if (!mail) return;
    mail->message = std::move(message);
    mail->body.clear();
    mail->contentType.clear();
}

bool UrlRecord::CarriesMail() const {
    return schemePart_ && schemePart_->GetKind() == SchemePart::Kind::kMail;
}

void UrlRecord::SetUploadObject(std::unique_ptr<UploadSource> upload, bool pending) {
    HttpPart* http = MakeHttpPart();
    if (!http) return;
    http->upload = std::move(upload);
    http->bodyPending = pending;
    http->body.clear();
}

void UrlRecord::SetPostContentType(const char* type) {
    if (HttpPart* http = MakeHttpPart()) http->bodyContentType = type ? type : "";
}

// http/https take Last-Modified from the reply part; file: takes the file's modification time from
// stat; 0 when there is neither or stat fails.
uint32_t UrlRecord::GetModifiedTime() const {
    if (IsHttpScheme(scheme_)) {
        HttpPart* http = GetHttpPart();
        return http ? http->lastModified : 0;
    }
    if (scheme_ == kSchemeFile && !fileName_.empty()) {
        struct stat st;
        if (stat(fileName_.c_str(), &st) == 0) return static_cast<uint32_t>(st.st_mtime);
    }
    return 0;
}

bool UrlRecord::IsImage() const {
    int kind = GetContentKind();
    // Relies on the image kinds being numbered consecutively from kKindGif to kKindCpr.
    return kind >= kKindGif && kind <= kKindCpr;
}

void UrlRecord::Touch(uint32_t now, bool markVisited) {
    lastUse_ = now;
    ++useCount_;
    if (markVisited) SetVisited(true);
}

bool UrlRecord::IsVisited(uint32_t now, uint32_t linkExpiry) {
    // The now >= lastUse_ test keeps a mark when the clock went back: with lastUse_ 100 and now
    // 50, now - lastUse_ wraps to 4294967246, which exceeds any expiry.
    if ((status_ & kStatusVisited) && now - lastUse_ > linkExpiry && now >= lastUse_) SetVisited(false);
    return (status_ & kStatusVisited) != 0;
}

void UrlRecord::AddUser(int n) {
    UrlRecord* r = this;
    // Adds to this record and each one along its chain, up to 17 records, stopping when the chain
    // comes back to this one.
    for (int i = 0; r && i <= kMaxRedirectChain; ++i) {
        r->inUse_ += n;
        UrlRecord* next = r->GetRedirectRecord();
        if (next == this) break;
        r = next;
    }
}

void UrlRecord::RemoveUser(int n, bool chain) {
    UrlRecord* r = this;
    for (int i = 0; r && i <= kMaxRedirectChain; ++i) {
        // Clamped at zero: inUse_ 1 with n 3 gives 0. Without chain only this record changes,
        // while AddUser always walks the chain.
        r->inUse_ = r->inUse_ > n ? r->inUse_ - n : 0;
        if (!chain) break;
        UrlRecord* next = r->GetRedirectRecord();
        if (next == this) break;
        r = next;
    }
}

UrlHandle UrlRecord::GetOriginUrl() const {
    return origin_ ? *origin_ : UrlHandle();
}

void UrlRecord::SetOrigin(const UrlHandle& origin) {
    // Only javascript: and internal records take an origin.
    if (origin.IsEmpty() || (scheme_ != kSchemeJavascript && scheme_ != kSchemeInternal)) return;
    UrlRecord* o = origin.Record();
    // An origin that is itself a script record passes on its own origin, so nested javascript:
    // loads keep the first real page; a record is never its own origin.
    if ((o->scheme_ == kSchemeJavascript || o->scheme_ == kSchemeInternal) && o->origin_) {
        origin_ = std::make_unique<UrlHandle>(*o->origin_);
    } else if (o != this) {
        origin_ = std::make_unique<UrlHandle>(origin);
    }
}

const char* UrlRecord::GetContentType() const {
    const UrlRecord* r = ChainEnd();
    HttpPart* http = r->GetHttpPart();
    if (http && !http->contentType.empty()) return http->contentType.c_str();
    // The HTTP part's type, taken at the chain end, wins over the stored one.
    return r->contentType_.empty() ? nullptr : r->contentType_.c_str();
}

std::string UrlRecord::GetBasicRealm() const {
    // Leading non-letters are skipped, then "basic realm" is compared without case: exactly one
    // space between the words and none before '='. `Basic realm= "Files"` gives Files.
    const char* p = challenge_.c_str();
    while (*p && !std::isalpha(static_cast<unsigned char>(*p))) ++p;
    static const char kBasic[] = "basic realm";
    for (size_t i = 0; i < sizeof kBasic - 1; ++i, ++p) {
        if (std::tolower(static_cast<unsigned char>(*p)) != kBasic[i]) return std::string();
    }
    if (*p != '=') return std::string();
    ++p;
    while (*p == ' ') ++p;
    std::string realm(p);
    // Quotes are stripped only when both ends have one.
    if (realm.size() >= 2 && realm.front() == '"' && realm.back() == '"')
        realm = realm.substr(1, realm.size() - 2);
    return realm;
}

const char* UrlRecord::GetPostBody() const {
    if (scheme_ != kSchemeHttp) return nullptr;
    HttpPart* http = GetHttpPart();
    return http && !http->body.empty() ? http->body.c_str() : nullptr;
}

bool UrlRecord::GetHost(char* buf, size_t size, bool withPort) const {
    return GetHostFromName(name_, scheme_, buf, size, withPort);
}

bool UrlRecord::GetHostAndPort(size_t maxHost, HostAndPort& out) const {
    return GetHostAndPortFromName(name_, maxHost, out);
}

std::string UrlRecord::GetLocalFilePath(bool chain) const {
    const UrlRecord* r = chain ? ChainEnd() : this;
    if (r->fileName_.empty()) return std::string();
    // file: URLs and records of no registry table store a full path; the others store a name
    // inside the cache folder.
    if (r->scheme_ == kSchemeFile || r->GetCacheRelation() == kListNever) return r->fileName_;
    return g_cacheDirectory + r->fileName_;
}

void UrlRecord::DeleteCacheFile() {
    if (fileName_.empty()) return;
    // The file of a file: URL is the user's unless it is our temporary copy.
    bool ours = scheme_ != kSchemeFile || (flags_ & kFlagTempCopy) || (status_ & kStatusTempFileCopy);
    if (ours) std::remove(GetLocalFilePath().c_str());
    fileName_.clear();
}

void UrlRecord::SetPageContent(std::unique_ptr<UrlPageContent> content) {
    pageContent_ = std::move(content);
}

void UrlRecord::ReleaseRedirectAndContent() {
    if (IsHttpScheme(scheme_)) {
        if (HttpPart* http = GetHttpPart()) http->redirectTarget.reset();
    }
    ReleaseContent();
}

void UrlRecord::ReleaseContent() {
    pageContent_.reset();
    imageContent_.reset();
    // Resetting the fed count makes a new image take the data from byte 0.
    imageFed_ = 0;
}

// Both hooks are null until set; records then hold data only.
void (*UrlRecord::loadMachine_)(UrlRecord&, uint32_t, uint32_t, uint32_t) = nullptr;
void (*UrlRecord::teardown_)(UrlRecord&) = nullptr;

// Loads run in the Windows program, whose state machine attaches itself when
// the first load starts; without it records are data only.
void UrlRecord::OnMessage(uint32_t message, uint32_t p1, uint32_t p2) {
    if (loadMachine_) loadMachine_(*this, message, p1, p2);
}

// The local path of a file: URL: "//localhost/", "//./" and "///" are
// skipped (another "//" stays: a network path); %XX is decoded, '/' becomes
// the folder separator and '|' a drive colon, all in one pass.
std::string LocalPathOfFileUrl(const char* name) {
    if (name == nullptr) return std::string();
    // The first ':' ends the scheme; a name without one has no path.
    const char* p = std::strchr(name, ':');
    if (p == nullptr) return std::string();
    ++p;
    // Compares without case and stops at the prefix's terminator; a shorter s fails at its own
    // '\0'.
    auto startsNoCase = [](const char* s, const char* prefix) {
        for (; *prefix; ++s, ++prefix) {
            if (std::tolower(static_cast<unsigned char>(*s)) != *prefix) return false;
        }
        return true;
    };
    if (startsNoCase(p, "//localhost/")) {
        p += 12;
    } else if (std::strncmp(p, "//./", 4) == 0) {
        p += 4;
    } else if (std::strncmp(p, "///", 3) == 0) {
        p += 3;
    }
    std::string out;
    for (; *p; ++p) {
        // '%' is decoded only before two hex digits, otherwise it is copied as is; a decoded %2F
        // stays '/' rather than becoming the separator, since each input character is handled
        // once.
        if (*p == '%' && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2])));
            p += 2;
        } else if (*p == '/') {
            out.push_back(kPathSeparator);
        } else if (*p == '|') {
            out.push_back(':');
        } else {
            out.push_back(*p);
        }
    }
#ifdef _WIN32
    if (out.size() == 2 && out[1] == ':') out.push_back('\\');
    if (out.size() > 3 && out.back() == '\\') out.pop_back();
#else
    // The root "/" keeps its slash, and a path left relative by the skipped prefix gets a leading
    // '/'.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    if (!out.empty() && out[0] != '/') out.insert(out.begin(), '/');
#endif
    return out;
}
