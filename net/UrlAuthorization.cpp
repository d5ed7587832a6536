// What an http request carries from the stores (cookies, credentials known
// for its place), and the retries after a challenge: with credentials the
// cache already holds, or with those the user typed.
#include "core/MessageHandler.h"
#include "core/StringHelpers.h"
#include "net/Authorization.h"
#include "net/Base64.h"
#include "net/FtpConnection.h"
#include "net/HttpConnection.h"
#include "net/NewsLoads.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlReloadPolicy.h"
#include "net/UrlSettings.h"

// Adds what the stores hold to a request. Explicit credentials from where are Base64-encoded;
// cookies and pre-authentication apply only to http records. Stored proxy credentials, and server
// credentials found for the URL's origin, are sent only when pre-authentication is allowed. Server
// credentials are not looked up when where already carries its own.
void UrlRecord::SendStoredHeaders(HttpConnection& connection, HttpPart& http, const RequestTarget& where) {
    if (!where.credentials.empty()) connection.SetCredentials(Base64Encode(where.credentials).c_str());
    if (!IsHttpRecord()) return;
    UrlRegistry* registry = UrlRegistry::Instance();
    if (registry == nullptr) return;
    if (const char* cookies = registry->Cookies().BuildCookieHeader(name_.c_str())) connection.SetCookie(cookies);
    if (!GetUrlSettings().allowPreAuthentication) return;
    if (where.useProxy) {
        const std::string* proxy =
            registry->Credentials().Find(kCredentialProxy, where.host, where.port, nullptr, nullptr);
        if (proxy) {
            connection.SetProxyCredentials(proxy->c_str());
            // Marks the proxy credentials as stored ones sent, not typed.
            http.proxyAuth = kAuthStoredSent;
        }
    }
    RequestOrigin origin;
    if (!where.credentials.empty() || !OriginOfUrl(name_, origin)) return;
    std::string known = PreAuthenticationFor(registry->Credentials(), registry->AuthHints(), origin);
    if (known.empty()) return;
    connection.SetCredentials(known.c_str());
    http.auth = kAuthStoredSent;
}

// A 401 looks up server credentials by the URL's origin, realm and path. Any other status is
// treated as a proxy challenge, looked up by the connection's host and port. Returns false when
// nothing new can be sent, so the user is asked instead. For example, stored credentials equal to
// those just refused give false.
bool UrlRecord::RetryWithStoredCredentials(HttpConnection& connection, HttpPart& http, int status) {
    UrlRegistry* registry = UrlRegistry::Instance();
    if (registry == nullptr || !FirstTarget()) return false;
    std::string realm = connection.Realm();
    const std::string* known = nullptr;
    RequestOrigin origin;
    if (status == 401) {
        if (!OriginOfUrl(name_, origin)) return false;
        known = registry->Credentials().Find(kCredentialServer, origin.host, origin.port, realm.c_str(),
                                             origin.path.c_str());
        // Credentials the request already carried were refused: asking
        // again is the user's.
        if (!known || connection.CredentialsEqual(known->c_str())) return false;
        connection.SetCredentials(known->c_str());
        if (GetUrlSettings().allowPreAuthentication)
            RememberServerCredentials(registry->Credentials(), registry->AuthHints(), origin, realm, *known, true);
        http.auth = kAuthStoredSent;
    } else {
        known = registry->Credentials().Find(kCredentialProxy, connection.Host(), connection.Port(), realm.c_str(),
                                             nullptr);
        if (!known || connection.ProxyCredentialsEqual(known->c_str())) return false;
        connection.SetProxyCredentials(known->c_str());
        http.proxyAuth = kAuthStoredSent;
    }
    return RestartRequest(connection);
}

// Resets the record as for a new load and re-registers it under the connection's serial for its
// first target. A failed connect fails the load for targets that are not inline and returns false.
bool UrlRecord::RestartRequest(HttpConnection& connection) {
    // The refused reply's data goes; the new reply starts from nothing.
    ReleaseContent();
    CloseOpenFile();
    DeleteCacheFile();
    FreeBuffer();
    SetStorage(kStoredNowhere);
    bytesLoaded_ = delivered_ = 0;
    SetKindAnnounced(false);
    if (UrlRegistry* registry = UrlRegistry::Instance()) {
        // The cookie header is rebuilt for the new request.
        if (const char* cookies = registry->Cookies().BuildCookieHeader(name_.c_str()))
            connection.SetCookie(cookies);
    }
    Unregister();
    RegisterForConnection(FirstTarget(), connection.Serial());
    SetLoadStatus(kLoadLoading);
    int result = connection.Connect();
    if (result != 0) {
        FailLoad(result, MessageTargetList::kOnlyNotInline);
        return false;
    }
    return true;
}

// FTP credentials are kept under the server's host and port, the user name
// in place of a realm and the password as the secret.
namespace {
// loginState is None before any retry this round, Typed after the user's credentials were sent,
// and Stored after stored ones were sent.
constexpr uint8_t kFtpLoginNone = 0;
constexpr uint8_t kFtpLoginTyped = 1;
constexpr uint8_t kFtpLoginStored = 2;
// Keeps them apart from a web server's on the same host and port.
constexpr const char* kFtpCredentialPath = "ftp:";
}  // namespace

bool UrlRecord::AskForFtpLogin(int32_t code) {
    FtpPart* ftp = GetFtpPart();
    if (!ftp || IsInlineLoad() || !FirstTarget() ||
        (code != kErrFtpLogin && code != kErrFtpUserNotFound && code != kErrFtpNeedsPassword))
        return false;
    auto* connection = dynamic_cast<FtpConnection*>(ftp->connection);
    if (!connection) return false;
    // Stored credentials are tried only on the first failure. After they are refused, loginState
    // is Stored and the user is asked.
    if (ftp->loginState == kFtpLoginNone) {
        UrlRegistry* registry = UrlRegistry::Instance();
        const std::string* user = nullptr;
        const std::string* password =
            registry ? registry->Credentials().Find(kCredentialServer, connection->Host(), connection->Port(),
                                                    nullptr, kFtpCredentialPath, &user)
                     : nullptr;
        // Those already refused are not sent again.
        if (password && user && !(connection->GetUser() && *user == connection->GetUser() &&
                                  *password == connection->GetPassword())) {
            RetryFtpLogin(user->c_str(), password->c_str(), kFtpLoginStored);
            return true;
        }
    }
    // The window asks; RetryWithCredentials starts the login again. Stored
    // or typed credentials that were refused ask with "again".
    const uint32_t ask = ftp->loginState == kFtpLoginNone ? 0 : 1;
    ftp->loginState = kFtpLoginNone;
    SetLoadStatus(kLoadFailed);
    targets_.Broadcast(kMsgAuthNeeded, ask, id_, 0, 0);  // every target
    return true;
}

bool UrlRecord::RetryFtpLogin(const char* user, const char* password, uint8_t loginState) {
    FtpPart* ftp = GetFtpPart();
    auto* connection = ftp ? dynamic_cast<FtpConnection*>(ftp->connection) : nullptr;
    if (!connection || !FirstTarget()) return false;
    // Typed credentials are stored before the retry, under the host, port and ftp path, so a later
    // failure can try them as stored ones.
    if (loginState == kFtpLoginTyped) {
        if (UrlRegistry* registry = UrlRegistry::Instance())
            registry->Credentials().Add(user, password, kCredentialServer, connection->Host(), connection->Port(),
                                        kFtpCredentialPath);
    }
    ftp->loginState = loginState;
    connection->SetUser(user);
    connection->SetPassword(password);
    ReleaseContent();
    CloseOpenFile();
    DeleteCacheFile();
    FreeBuffer();
    SetStorage(kStoredNowhere);
    bytesLoaded_ = delivered_ = 0;
    Unregister();
    RegisterForConnection(FirstTarget(), connection->Serial());
    SetLoadStatus(kLoadLoading);
    int result = connection->Connect();
    if (result != 0) {
        FailLoad(result, MessageTargetList::kOnlyNotInline);
        return false;
    }
    return true;
}

std::string UrlRecord::GetFtpUser() const {
    if (GetScheme() != kSchemeFtp) return std::string();
    FtpPart* ftp = GetFtpPart();
    auto* connection = ftp ? dynamic_cast<FtpConnection*>(ftp->connection) : nullptr;
    std::string user;
    if (connection) {
        if (connection->GetUser()) user = connection->GetUser();
    } else {
        // Longer names never reached a connection: no user of theirs logs in.
        FtpUrlParts parts;
        // Names at or over kUrlScratchSize are not parsed, and give no user.
        if (name_.size() < kUrlScratchSize && ParseFtpUrl(name_, parts) && parts.login.hasUser)
            user = parts.login.user;
    }
    // An anonymous login counts as no user.
    return EqualsNoCase(user, "anonymous") ? std::string() : user;
}

bool UrlRecord::RetryWithCredentials(const char* user, const char* password) {
    // FTP and news need a user. A null password is sent as empty.
    if (GetFtpPart()) return user != nullptr && RetryFtpLogin(user, password ? password : "", kFtpLoginTyped);
    if (scheme_ == kSchemeNews || scheme_ == kSchemeSnews) {
        NewsCredentialsSupplier supply = GetNewsCredentialsSupplier();
        return user != nullptr && supply && supply(*this, user, password ? password : "");
    }
    HttpPart* http = GetHttpPart();
    if (!IsHttpRecord() || !http || user == nullptr) return false;
    auto* connection = dynamic_cast<HttpConnection*>(http->connection);
    // A retry needs a challenge already seen: auth or proxyAuth must be set.
    if (!connection || !FirstTarget() || (http->auth == kAuthNone && http->proxyAuth == kAuthNone)) return false;
    std::string encoded = Base64Encode(std::string(user) + ":" + (password ? password : ""));
    std::string realm = GetBasicRealm();
    UrlRegistry* registry = UrlRegistry::Instance();
    // When both are set, the typed credentials go to the proxy. They are stored only when the
    // challenge gave a realm.
    if (http->proxyAuth != kAuthNone) {
        connection->SetProxyCredentials(encoded.c_str());
        if (registry && !realm.empty())
            registry->Credentials().Add(realm.c_str(), encoded.c_str(), kCredentialProxy, connection->Host(),
                                        connection->Port(), nullptr);
    } else {
        connection->SetCredentials(encoded.c_str());
        RequestOrigin origin;
        if (registry && !realm.empty() && OriginOfUrl(name_, origin))
            RememberServerCredentials(registry->Credentials(), registry->AuthHints(), origin, realm, encoded,
                                      GetUrlSettings().allowPreAuthentication);
    }
    return RestartRequest(*connection);
}
