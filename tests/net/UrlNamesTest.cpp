// Resolution, escaping and the name parsers, as tables of cases.
#include <gtest/gtest.h>
#include <string>

#include "net/UrlNames.h"

namespace {

struct ResolveCase {
    const char* base;  // null: resolved without a base
    int baseScheme;
    const char* name;
    bool ok;
    const char* expected;
    int scheme;
};

const ResolveCase kResolveCases[] = {
    // Absolute names are normalised as they are.
    {nullptr, 0, "HTTP://h/a/b/../c", true, "HTTP://h/a/c", kSchemeHttp},
    {nullptr, 0, "http://h/a/./b/./c", true, "http://h/a/b/c", kSchemeHttp},
    {nullptr, 0, "http://h/a/b/..", true, "http://h/a/", kSchemeHttp},
    {nullptr, 0, "https://h/x", true, "https://h/x", kSchemeHttps},
    {nullptr, 0, "gopher://h/1", true, "gopher://h/1", kSchemeGopher},
    {nullptr, 0, "weird:thing", true, "weird:thing", kSchemeUnknown},
    // The first segment after the path's first slash stays.
    {nullptr, 0, "http://h/../x", true, "http://h/../x", kSchemeHttp},
    // FTP keeps leading ".." so paths can climb above the login directory.
    {nullptr, 0, "ftp://h/../../x", true, "ftp://h/../../x", kSchemeFtp},
    // Relative names against an http base.
    {"http://h/a/b.html", 0, "http:c.html", true, "http://h/a/c.html", kSchemeHttp},
    {"http://h/a/b/c.html", 0, "../x", true, "http://h/a/x", kSchemeHttp},
    {"http://h/a/b/c.html", 0, "../../x", true, "http://h/x", kSchemeHttp},
    {"http://h/a/b/c.html", 0, "..x", true, "http://h/a/x", kSchemeHttp},
    {"http://h/a/b/c.html", 0, "./d", true, "http://h/a/b/d", kSchemeHttp},
    {"http://h/a/b?x=/y", 0, "d.html", true, "http://h/a/d.html", kSchemeHttp},
    {"http://h/a/b.html", 0, "/root/x", true, "http://h/root/x", kSchemeHttp},
    {"http://h", 0, "/x", true, "http://h/x", kSchemeHttp},
    {"http://h", 0, "x", true, "http://h/x", kSchemeHttp},
    {"http://h/a/b.html", 0, "//other/y", true, "http://other/y", kSchemeHttp},
    {"http://h/a/b.html", 0, "", true, "http://h/a/b.html", kSchemeHttp},
    {"http://h/a/b.html?q", 0, "", true, "http://h/a/b.html?", kSchemeHttp},
    // Unsafe characters are escaped; a script keeps its spaces.
    {"http://h/a/", 0, "my page.html", true, "http://h/a/my%20page.html", kSchemeHttp},
    {"http://h/a/", 0, "javascript:alert( 1 )", true, "javascript:alert( 1 )", kSchemeJavascript},
    // Hostile: CR and LF never reach a request line, even against a file base.
    {"http://h/a/", 0, "x\r\nHost: evil", true, "http://h/a/x%0D%0AHost:%20evil", kSchemeHttp},
    {nullptr, 0, "http://h/a\r\nX: y", true, "http://h/a%0D%0AX:%20y", kSchemeHttp},
    {"file:///C:/dir/page.htm", kSchemeFile, "http://h/a\nb", true, "http://h/a%0Ab", kSchemeHttp},
    {"file:///C:/dir/page.htm", kSchemeFile, "my file.htm", true, "file:///C:/dir/my file.htm", kSchemeFile},
    // Local files.
    {nullptr, 0, "file://localhost/c:/dir/Page.htm", true, "file://localhost/C:/DIR/PAGE.HTM", kSchemeFile},
    // News bases.
    {"news:comp.lang", kSchemeNews, "other.group", true, "news:other.group", kSchemeNews},
    {"snews:comp.lang", kSchemeSnews, "x", true, "snews:x", kSchemeSnews},
    // A relative name needs a base.
    {nullptr, 0, "page.html", false, "", kSchemeUnknown},
    {nullptr, 0, "http:///x", false, "", kSchemeUnknown},
    // The query is the server's data: dot segments in it stay.
    {nullptr, 0, "http://h/a/b?p=/../x", true, "http://h/a/b?p=/../x", kSchemeHttp},
};

TEST(ResolveUrlName, ResolvesTheTableOfNames) {
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(std::string(c.base ? c.base : "(none)") + " + " + c.name);
        UrlBase base;
        if (c.base) base = UrlBase{c.base, c.baseScheme};
        std::string out;
        int scheme = 99;
        bool ok = ResolveUrlName(c.base ? &base : nullptr, c.name, ResolveOptions(), out, scheme);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(scheme, c.scheme);
        if (c.ok) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(ResolveUrlName, AbsoluteFtpPathDropsParentChains) {
    ResolveOptions absolute;
    absolute.absoluteFtpPath = true;
    std::string out;
    int scheme = 0;
    ASSERT_TRUE(ResolveUrlName(nullptr, "ftp://h/../../x", absolute, out, scheme));
    EXPECT_EQ(out, "ftp://h/x");
    ASSERT_TRUE(ResolveUrlName(nullptr, "ftp://h/a/../b/../../x", ResolveOptions(), out, scheme));
    EXPECT_EQ(out, "ftp://h/../x");
}

TEST(ResolveUrlInto, RegistryVariant) {
    char buf[64];
    int scheme = 0;
    UrlBase script{"javascript:void(0)", kSchemeJavascript};
    ASSERT_TRUE(ResolveUrlInto(&script, "rel.html", ResolveOptions(), buf, sizeof buf, scheme));
    EXPECT_STREQ(buf, "rel.html");
    EXPECT_EQ(scheme, kSchemeRelative);
    ASSERT_TRUE(ResolveUrlInto(nullptr, "http://h/../../x", ResolveOptions(), buf, sizeof buf, scheme));
    EXPECT_STREQ(buf, "http://h/x");
    // Truncated to fit, always terminated.
    char small[10];
    ASSERT_TRUE(
        ResolveUrlInto(nullptr, "http://host/long/path", ResolveOptions(), small, sizeof small, scheme));
    EXPECT_STREQ(small, "http://ho");
}

TEST(SchemeOfAbsoluteName, TellsAbsoluteFromRelative) {
    const struct {
        const char* name;
        int scheme;
    } cases[] = {
        {"http://h/", kSchemeHttp},
        {"HTTPS://h/", kSchemeHttps},
        {"ftp://h", kSchemeFtp},
        {"http:page.html", kSchemeRelative},
        {"http:///x", kSchemeRelative},
        {"http://", kSchemeRelative},
        {"news://h/g", kSchemeNews},
        {"news:comp.lang", kSchemeNews},
        {"news:///x", kSchemeRelative},
        {"mailto:a@b", kSchemeMailto},
        {"about:blank", kSchemeInternal},
        {"zintu:cache", kSchemeInternal},
        {"\t http://h/", kSchemeHttp},
        {"x-y:z", kSchemeRelative},
        {":x", kSchemeRelative},
        {"foo:bar", kSchemeUnknown},
        {"page.html", kSchemeRelative},
        {"tn3270://h", kSchemeTn3270},
        {"SnewsPost:x", kSchemeSnewsPost},
        {"cid:x", kSchemeCid},
        {"", kSchemeRelative},
    };
    for (const auto& c : cases) EXPECT_EQ(SchemeOfAbsoluteName(c.name), c.scheme) << c.name;
}

TEST(EscapeUnsafeChars, EscapesEachUnsafeCharacter) {
    EXPECT_EQ(CountUnsafeChars("a b!\"(x)\r\n\xB4"), 8u);
    EXPECT_EQ(EscapeUnsafeChars("a b!\"(x)\r\n\xB4"), "a%20b%21%22%28x%29%0D%0A%B4");
    EXPECT_EQ(CountUnsafeChars("file:///C:/a b"), 0u);
    EXPECT_EQ(CountUnsafeChars("FILE:///C:/a b"), 1u);  // compared with case
}

TEST(GetHostAndPortFromName, SplitsTheAuthority) {
    const struct {
        const char* name;
        bool ok;
        const char* host;
        const char* credentials;
        bool hasPort;
        int port;
        const char* path;
    } cases[] = {
        {"http://Host.Example:8080/a/b", true, "host.example", "", true, 8080, "/a/b"},
        {"http://user:pw@h/x", true, "h", "user:pw", false, 0, "/x"},
        {"http://user@h/x", true, "h", "", false, 0, "/x"},
        {"http://user%3Apw%40h:81", true, "h", "user:pw", true, 81, nullptr},
        {"http://h:65535/", true, "h", "", true, 65535, "/"},
        {"http://h:65536/", false, "", "", false, 0, nullptr},
        {"http://h:99999999999/", false, "", "", false, 0, nullptr},
        {"http://h:-1/", false, "", "", false, 0, nullptr},
        {"http://h:/", false, "", "", false, 0, nullptr},
        {"http:///x", false, "", "", false, 0, nullptr},
        {"no-authority", false, "", "", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostAndPort hp;
        ASSERT_EQ(GetHostAndPortFromName(c.name, 256, hp), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(hp.host, c.host);
        EXPECT_EQ(hp.credentials, c.credentials);
        EXPECT_EQ(hp.hasPort, c.hasPort);
        if (c.hasPort) {
            EXPECT_EQ(hp.port, c.port);
        }
        if (c.path)
            EXPECT_EQ(std::string(c.name).substr(hp.pathOffset), c.path);
        else
            EXPECT_EQ(hp.pathOffset, std::string::npos);
    }
    HostAndPort hp;
    EXPECT_FALSE(GetHostAndPortFromName("http://averyverylonghost/", 8, hp));
}

TEST(GetHostFromName, OnlyForSchemesWithAHost) {
    char buf[32];
    ASSERT_TRUE(GetHostFromName("http://u@h%2Dx:80/p", kSchemeHttp, buf, sizeof buf, false));
    EXPECT_STREQ(buf, "h-x");
    ASSERT_TRUE(GetHostFromName("http://h:80/p", kSchemeHttp, buf, sizeof buf, true));
    EXPECT_STREQ(buf, "h:80");
    EXPECT_FALSE(GetHostFromName("file://h/p", kSchemeFile, buf, sizeof buf, false));
    EXPECT_FALSE(GetHostFromName("http:///p", kSchemeHttp, buf, sizeof buf, false));
    EXPECT_FALSE(
        GetHostFromName("http://0123456789abcdef0123456789abcdef/", kSchemeHttp, buf, sizeof buf, false));
}

TEST(ParseFtpUrl, TakesTheNameApart) {
    FtpUrlParts p;
    ASSERT_TRUE(ParseFtpUrl("ftp://joe:secret@ftp.h:2121/pub/file.txt;type=i", p));
    EXPECT_EQ(p.login.user, "joe");
    EXPECT_EQ(p.login.password, "secret");
    EXPECT_EQ(p.login.host, "ftp.h");
    EXPECT_EQ(p.login.port, 2121);
    EXPECT_EQ(p.path, "pub/file.txt");
    EXPECT_EQ(p.type, 2);

    ASSERT_TRUE(ParseFtpUrl("ftp://h/dir;TYPE=D;Upload=C:\\up.bin", p));
    EXPECT_FALSE(p.login.hasUser);
    EXPECT_EQ(p.login.port, 21);
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.upload, "C:\\up.bin");

    ASSERT_TRUE(ParseFtpUrl("ftp://a%40b%3Apw@h", p));
    EXPECT_FALSE(p.hasPath);
    EXPECT_EQ(p.login.user, "a@b");  // the last "@" ends the user information, decoded
    EXPECT_EQ(p.login.password, "pw");

    EXPECT_FALSE(ParseFtpUrl("ftp://h:70000/x", p));
    EXPECT_FALSE(ParseFtpUrl("ftp:h/x", p));
}

}  // namespace
