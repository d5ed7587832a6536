// The one splitter of a URL's authority, and the agreement it buys: the
// record's host, the Host header and the CONNECT target name one server.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "net/HttpRequest.h"
#include "net/UrlAuthority.h"
#include "net/UrlRecord.h"
#include "net/UrlReloadPolicy.h"
#include "net/UrlSettings.h"

namespace {

TEST(UrlAuthority, SplitsUserHostAndPort) {
    const struct {
        const char* name;
        AuthoritySplit split;
        const char* host;
        const char* user;      // null: no user information
        const char* password;  // null: no password
        int port;              // -1: none given (the default, 80)
        const char* rest;      // the text from `end`
    } cases[] = {
        {"http://Host.Example:8080/a", AuthoritySplit::kOk, "host.example", nullptr, nullptr, 8080, "/a"},
        {"http://a%40b@c:80/", AuthoritySplit::kOk, "c", "a@b", nullptr, 80, "/"},
        {"http://a@b%40c/", AuthoritySplit::kOk, "c", "a@b", nullptr, -1, "/"},
        {"ftp://joe%3apw%40host", AuthoritySplit::kOk, "host", "joe", "pw", -1, ""},
        {"ftp://j%40x:secret@ftp.example.com/pub", AuthoritySplit::kOk, "ftp.example.com", "j@x", "secret",
         -1, "/pub"},
        {"http://h%2Dx%3a81/", AuthoritySplit::kOk, "h-x", nullptr, nullptr, 81, "/"},
        {"http://h:08/", AuthoritySplit::kOk, "h", nullptr, nullptr, 8, "/"},
        {"http://[::1]/", AuthoritySplit::kOk, "[::1]", nullptr, nullptr, -1, "/"},
        {"http://[::1]:8080?q", AuthoritySplit::kOk, "[::1]", nullptr, nullptr, 8080, "?q"},
        {"http://h?x=@evil/", AuthoritySplit::kOk, "h", nullptr, nullptr, -1, "?x=@evil/"},
        {"http://host/path@not-user", AuthoritySplit::kOk, "host", nullptr, nullptr, -1, "/path@not-user"},
        {"http://u:p@h:99999/", AuthoritySplit::kBadPort, "", "u", "p", -1, "/"},
        {"http://h:/", AuthoritySplit::kBadPort, "", nullptr, nullptr, -1, "/"},
        {"http://h:-1/", AuthoritySplit::kBadPort, "", nullptr, nullptr, -1, "/"},
        {"http://[::1/", AuthoritySplit::kBadHost, "", nullptr, nullptr, -1, "/"},
        {"http://[::1]x/", AuthoritySplit::kBadHost, "", nullptr, nullptr, -1, "/"},
        {"http://h%0d%0aX:1/", AuthoritySplit::kBadHost, "", nullptr, nullptr, -1, "/"},
        {"http://a%2fb/", AuthoritySplit::kBadHost, "", nullptr, nullptr, -1, "/"},
        {"http:///x", AuthoritySplit::kBadHost, "", nullptr, nullptr, -1, "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UrlAuthority a;
        ASSERT_EQ(SplitUrlAuthority(c.name, 80, 256, a), c.split);
        EXPECT_EQ(std::string(c.name).substr(a.end), c.rest);
        EXPECT_EQ(a.hasUser, c.user != nullptr);
        if (c.user) {
            EXPECT_EQ(a.user, c.user);
        }
        EXPECT_EQ(a.hasPassword, c.password != nullptr);
        if (c.password) {
            EXPECT_EQ(a.password, c.password);
        }
        if (c.split != AuthoritySplit::kOk) continue;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.hasPort, c.port >= 0);
        EXPECT_EQ(a.port, c.port >= 0 ? c.port : 80);
    }
    UrlAuthority a;
    EXPECT_EQ(SplitUrlAuthority("no-authority", 80, 256, a), AuthoritySplit::kNoAuthority);
    EXPECT_EQ(SplitUrlAuthority("http://averyverylonghost/", 80, 8, a), AuthoritySplit::kBadHost);
    EXPECT_EQ(SplitAuthorityText("proxy:3128", 80, 256, a), AuthoritySplit::kOk);
    EXPECT_EQ(a.host + ":" + std::to_string(a.port), "proxy:3128");
}

TEST(UrlAuthority, MasksAndStripsUserInformation) {
    const struct {
        const char* url;
        const char* masked;
        const char* stripped;
    } cases[] = {
        {"ftp://joe:abc@host/x", "ftp://joe:***@host/x", "ftp://host/x"},
        {"ftp://joe:abcdefgh@host/x", "ftp://joe:*****@host/x", "ftp://host/x"},
        {"ftp://joe@host/x", "ftp://joe@host/x", "ftp://host/x"},
        {"ftp://joe%3Apassword%40host", "ftp://joe%3A*****%40host", "ftp://host"},
        {"ftp://j%40x:secret@h:99999/", "ftp://j%40x:*****@h:99999/", "ftp://h:99999/"},
        {"http://host/a@b", "http://host/a@b", "http://host/a@b"},
        {"no scheme@host", "no scheme@host", "no scheme@host"},
    };
    for (const auto& c : cases) {
        char url[64];
        std::strcpy(url, c.url);
        MaskUrlPassword(url, 5);
        EXPECT_STREQ(url, c.masked);
        std::strcpy(url, c.url);
        StripUrlUserInfo(url);
        EXPECT_STREQ(url, c.stripped);
        EXPECT_EQ(WithoutUserInfo(c.url), c.stripped);
    }
    MaskUrlPassword(nullptr, 5);
    StripUrlUserInfo(nullptr);
}

class RequestAgreementTest : public ::testing::Test {
protected:
    void SetUp() override { GetUrlSettings() = UrlSettings(); }
    void TearDown() override { GetUrlSettings() = UrlSettings(); }
};

// What the request sends for a record's name: the text after "Host: " and
// after "CONNECT " (through a proxy, where the server is named by the sent
// text), or empty when no request may be sent.
struct Sent {
    std::string host, connect;
};

Sent SentThroughProxy(const std::string& uri) {
    Sent sent;
    std::optional<TargetServer> server = ParseTargetServer(uri);
    if (!server || !server->valid) return sent;
    HttpRequestParts p;
    p.target = uri;
    p.host = server->host;
    p.port = server->port;
    p.defaultPort = server->defaultPort;
    std::string request;
    EXPECT_EQ(BuildHttpRequest(p, request), 0);
    size_t at = request.find("\r\nHost: ");
    sent.host = request.substr(at + 8, request.find("\r\n", at + 2) - at - 8);
    EXPECT_EQ(BuildConnectRequest(server->host, server->port, "A", std::nullopt, request), 0);
    sent.connect = request.substr(8, request.find(' ', 8) - 8);
    return sent;
}

TEST_F(RequestAgreementTest, HostHeaderConnectTargetAndRecordHostAgreeOnHostileNames) {
    const struct {
        const char* name;
        const char* host;  // the record's host; null: the record refuses the name
        const char* hostHeader;
        const char* connect;
    } cases[] = {
        {"http://a%40b@c:80/", "c", "c", "c:80"},
        {"http://a@b%40c/", "c", "c", "c:80"},
        {"http://u:p@h:99999/", nullptr, "", ""},
        {"http://[::1]/", "[::1]", "[::1]", "[::1]:80"},
        {"http://h:08/", "h", "h:8", "h:8"},
        {"http://H%2eexample:8080/x", "h.example", "h.example:8080", "h.example:8080"},
        {"https://u@[::1]:444/", "[::1]", "[::1]:444", "[::1]:444"},
    };
    GetUrlSettings().httpProxy = "proxy:3128";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UrlHandle h(c.name, true);
        ASSERT_TRUE(h.Record());
        char host[64] = "";
        bool hasHost = h.Record()->GetHost(host, sizeof host, false);
        RequestTarget t;
        bool ok = GetRequestTarget(*h.Record(), 4096, t);
        ASSERT_EQ(ok, c.host != nullptr);
        ASSERT_EQ(hasHost, c.host != nullptr);
        // Whatever reaches the request must be refused as well.
        Sent sent = SentThroughProxy(h.Record()->GetName());
        EXPECT_EQ(sent.host, c.hostHeader);
        EXPECT_EQ(sent.connect, c.connect);
        if (!ok) continue;
        EXPECT_STREQ(host, c.host);
        sent = SentThroughProxy(t.uri);
        EXPECT_EQ(sent.host, c.hostHeader);
        EXPECT_EQ(sent.connect, c.connect);
    }
}

}  // namespace
