// Trimming, the tokenizer, URL extensions, the user agent, measures, and
// the path, field, list and host utilities.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/TextRoutines.h"

namespace {

// Collects every token NextToken returns; position and end are the tokenizer's state carried
// between calls, and after the last token end must be 1.
std::vector<std::string> Tokens(std::string text, const char* delimiters) {
    std::vector<std::string> tokens;
    int32_t position = 0;
    int end = 0;
    while (char* token = NextToken(&text[0], delimiters, &position, &end)) tokens.push_back(token);
    EXPECT_EQ(end, 1);
    return tokens;
}

TEST(TextRoutines, NextTokenSplitsAtEachDelimiter) {
    using List = std::vector<std::string>;
    // Two delimiters in a row give an empty token, so "a,,b" yields three.
    EXPECT_EQ(Tokens("a,,b", ","), (List{"a", "", "b"}));
    // The empty token here lies between \r and \n; nothing follows the final \n, and a trailing
    // delimiter likewise adds no empty last token, as the next case shows.
    EXPECT_EQ(Tokens("key: value\r\n", ":\r\n"), (List{"key", " value", ""}));
    EXPECT_EQ(Tokens("trailing,", ","), (List{"trailing"}));
    // Empty text gives no tokens, yet end is still set to 1.
    EXPECT_EQ(Tokens("", ","), List{});
}

// position is an int32_t: 5000 tokens of the form "tokenN;" exceed 40000 characters, past where a
// 16-bit position would wrap after 32767.
TEST(TextRoutines, NextTokenWalksTextLongerThanSixteenBits) {
    // Network data: a header block well past 32767 characters.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "token" + std::to_string(i) + ";";
    ASSERT_GT(text.size(), 40000u);
    std::vector<std::string> tokens = Tokens(text, ";");
    ASSERT_EQ(tokens.size(), 5000u);
    EXPECT_EQ(tokens.back(), "token4999");
}

TEST(TextRoutines, Trimming) {
    char text[] = " \t a b \r\n";
    // Spaces, tabs, CR and LF go from both ends while the inner space stays; text of only spaces
    // becomes empty.
    TrimInPlace(text);
    EXPECT_STREQ(text, "a b");
    char blank[] = "   ";
    TrimInPlace(blank);
    EXPECT_STREQ(blank, "");
    TrimInPlace(nullptr);
    // StrDupTrimmed returns a trimmed copy that the caller frees with std::free; a null source
    // gives null.
    char* copy = StrDupTrimmed("  x  ");
    EXPECT_STREQ(copy, "x");
    std::free(copy);
    EXPECT_EQ(StrDupTrimmed(nullptr), nullptr);
}

TEST(TextRoutines, UrlFileExtension) {
    struct Case {
        const char* url;
        const char* expected;
    };
    // The extension comes only from the last path segment: "file.tar.gz/x.y.z" gives "z", while a
    // URL whose only dots are in its host, or a name with no slash at all, gives null.
    const Case cases[] = {
        {"http://www.example.com/dir/page.html", "html"},
        {"http://www.example.com/dir/page", nullptr},  // dots only in the host
        {"http://www.example.com", nullptr},
        {"file.tar.gz/x.y.z", "z"},
        {"noslash.txt", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = UrlFileExtension(c.url);
        EXPECT_EQ(got ? std::string(got) : "(null)", c.expected ? c.expected : "(null)") << c.url;
    }
}

TEST(TextRoutines, PathComponentsAndExtensions) {
    struct Case {
        const char* text;
        const char* last;       // LastPathComponent
        const char* extension;  // FileExtension of the same text
    };
    // LastPathComponent cuts after the last '\\', '/' or ':', so "drive:name" gives "name" and
    // "dir/" gives an empty string; FileExtension needs a dot that is not first, not last and not
    // right after another dot.
    const Case cases[] = {
        {"C:\\dir\\x.htm", "x.htm", "htm"},
        {"http://host/a/b.tar.gz", "b.tar.gz", "gz"},
        {"drive:name", "name", nullptr},
        {"plain", "plain", nullptr},
        {"dir/", "", nullptr},
        {".profile", ".profile", nullptr},  // the only dot comes first
        {"a..htm", "a..htm", nullptr},      // two dots in a row
        {"trailing.", "trailing.", nullptr},
        {"x.htm", "x.htm", "htm"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(LastPathComponent(c.text), c.last) << c.text;
        const char* got = FileExtension(c.text);
        EXPECT_EQ(got ? std::string(got) : "(none)", c.extension ? c.extension : "(none)") << c.text;
    }
    EXPECT_EQ(LastPathComponent(nullptr), nullptr);
    EXPECT_EQ(FileExtension(nullptr), nullptr);
}

TEST(TextRoutines, SplitFieldsCutsTrimsAndStopsAtTheMaximum) {
    using List = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* delimiters;
        const char* trim;
        int maximum;
        List fields;
    };
    // Trim characters are removed around each field; once the maximum is reached the last field
    // keeps the rest unsplit, and text that is empty or all trim characters gives no fields.
    const Case cases[] = {
        {"  a , b ,c  ", ",", " ", 8, {"a", "b", "c"}},
        {"a,,b", ",", " ", 8, {"a", "", "b"}},
        {"x=1;y=2", "=;", "", 8, {"x", "1", "y", "2"}},
        // The last field keeps the rest: nothing of the text is lost.
        {"one two three four", " ", " ", 2, {"one", "two three four"}},
        {"\t\t", ",", "\t", 4, {}},
        {"", ",", " ", 4, {}},
        {"only", ",", " ", 1, {"only"}},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // One slot more than the maximum, left null, shows that SplitFields never writes past the
        // count it was given.
        std::vector<char*> out(static_cast<size_t>(c.maximum) + 1, nullptr);
        const int n = SplitFields(&text[0], c.delimiters, c.trim, out.data(), c.maximum);
        List got(out.begin(), out.begin() + n);
        EXPECT_EQ(got, c.fields) << c.text;
        EXPECT_EQ(out[static_cast<size_t>(c.maximum)], nullptr) << "written past the maximum: " << c.text;
    }
    char text[] = "a,b";
    // A null output array or null text gives 0 fields.
    EXPECT_EQ(SplitFields(text, ",", " ", nullptr, 4), 0);
    EXPECT_EQ(SplitFields(nullptr, ",", " ", nullptr, 4), 0);
}

TEST(TextRoutines, NulSeparatedListsAndHosts) {
    // The literal's own terminator adds a second NUL after "third", which ends the list.
    const char list[] = "first\0second\0third\0";
    const char* strings[4] = {};
    // Three strings fit in four slots, so the slot after them is set to null; with room for two,
    // listing stops at two.
    EXPECT_EQ(ListNulSeparated(list, strings, 4), 3);
    EXPECT_STREQ(strings[0], "first");
    EXPECT_STREQ(strings[2], "third");
    EXPECT_EQ(strings[3], nullptr);
    EXPECT_EQ(ListNulSeparated(list, strings, 2), 2);
    EXPECT_EQ(ListNulSeparated("\0", strings, 4), 0);
    EXPECT_EQ(ListNulSeparated(nullptr, strings, 4), 0);

    struct Case {
        const char* url;
        size_t size;
        const char* host;
    };
    // The host is everything between "//" and the next '/', user and port included; with a buffer
    // of 8 it is cut to 7 characters, and a URL without "//" leaves an empty string where "junk"
    // was.
    const Case cases[] = {
        {"http://www.example.com/dir/page.html", 64, "www.example.com"},
        {"http://user:pw@host:8080/x", 64, "user:pw@host:8080"},
        {"ftp://files.example.org", 64, "files.example.org"},
        {"http://www.example.com/", 8, "www.exa"},  // cut to size - 1
        {"mailto:someone@example.com", 64, ""},
        {"www.example.com/page", 64, ""},
    };
    for (const Case& c : cases) {
        char out[64] = "junk";
        ExtractHost(c.url, out, c.size);
        EXPECT_STREQ(out, c.host) << c.url;
    }
}

TEST(TextRoutines, ParseHundredths) {
    struct Case {
        const char* text;
        uint16_t expected;
    };
    // Comma and dot both mark the decimal part, so "2,5" is 250; six characters ("12.345") give 0;
    // "600 " and "99999" exceed 50000 and are held to 50000; reading stops at the first character
    // that cannot continue the number, so "1 x" is 100 and "1.2.3" is 120.
    const Case cases[] = {
        {"2,5", 250}, {"2.50", 250},   {"3", 300},       {"0.07", 7},  {"12.345", 0},  // six characters
        {"", 0},      {"600 ", 50000}, {"99999", 50000}, {"1 x", 100}, {"1.2.3", 120},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseHundredths(c.text), c.expected) << c.text;
    EXPECT_EQ(ParseHundredths(nullptr), 0);
}

TEST(TextRoutines, UserAgentRespectsItsBuffer) {
    const char* pattern = "Mozilla/3.0 (compatible; Zintu/3.0; %s) 3.50b7";
    char buffer[100];
    size_t length = FormatUserAgent(pattern, "Windows NT 5.1", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Mozilla/3.0 (compatible; Zintu/3.0; Windows NT 5.1) 3.50b7");
    EXPECT_EQ(length, std::string(buffer).size());
    // needed is the pattern's length plus the system text's, two more than the formatted result
    // because "%s" is replaced; at that size the call writes nothing and returns 0, while one byte
    // more succeeds.
    size_t needed = std::string(pattern).size() + std::string("Windows NT 5.1").size();
    char small[80] = "untouched";
    EXPECT_EQ(FormatUserAgent(pattern, "Windows NT 5.1", small, needed), 0u);
    EXPECT_STREQ(small, "untouched");
    EXPECT_GT(FormatUserAgent(pattern, "Windows NT 5.1", small, needed + 1), 0u);
    // An empty system text is refused with 0.
    EXPECT_EQ(FormatUserAgent(pattern, "", buffer, sizeof buffer), 0u);
}

}  // namespace
