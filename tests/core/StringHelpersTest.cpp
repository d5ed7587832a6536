// String fields, bounded joining and the user information inside URLs.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/StringHelpers.h"

namespace {

std::string Text(const char* p) {
    return p ? p : "(null)";
}

TEST(StringHelpers, StringFieldsOwnTheirText) {
    struct Case {
        const char* name;
        void (*set)(char**, const char*);
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"field, text", SetStringField, "abc", "abc"},
        {"field, empty", SetStringField, "", nullptr},
        {"field, null", SetStringField, nullptr, nullptr},
        {"always, empty", SetStringFieldAlways, "", ""},
        {"always, null", SetStringFieldAlways, nullptr, ""},
        {"always, text", SetStringFieldAlways, "x y", "x y"},
    };
    for (const Case& c : cases) {
        char* field = static_cast<char*>(std::malloc(4));  // an old text to free
        std::strcpy(field, "old");
        char source[16] = {};
        const char* text = c.text ? std::strcpy(source, c.text) : nullptr;
        c.set(&field, text);
        EXPECT_EQ(Text(field), Text(c.expected)) << c.name;
        if (field && text) {
            EXPECT_NE(field, text) << c.name << ": must be a copy";
        }
        FreeStringField(&field);
        EXPECT_EQ(field, nullptr);
    }
    char* field = nullptr;
    SetStringFieldN(&field, "abcdef", 3);
    EXPECT_EQ(Text(field), "abc");
    SetStringFieldN(&field, "ab", 10);
    EXPECT_EQ(Text(field), "ab");
    SetStringFieldN(&field, "abc", 0);
    EXPECT_EQ(field, nullptr);
}

TEST(StringHelpers, JoiningStaysWithinTheRoom) {
    char room[8] = "ab";
    EXPECT_TRUE(StrCatParts(room, sizeof room, {"c", nullptr, "de"}));
    EXPECT_STREQ(room, "abcde");
    EXPECT_FALSE(StrCatParts(room, sizeof room, {"fg", "hij"}));
    EXPECT_STREQ(room, "abcdefg") << "cut at the room, terminated";

    char formatted[10] = "n=";
    EXPECT_TRUE(AppendFormat(formatted, sizeof formatted, "%d", 42));
    EXPECT_STREQ(formatted, "n=42");
    EXPECT_FALSE(AppendFormat(formatted, sizeof formatted, "%s", "123456789"));
    EXPECT_EQ(std::strlen(formatted), 9u);

    char* joined = StrConcatNew({"http://", nullptr, "host", "/", "path"});
    EXPECT_STREQ(joined, "http://host/path");
    std::free(joined);
}

struct UserInfoCase {
    const char* url;
    const char* host;      // expected text at the host start, or null
    const char* password;  // expected password, or null
};

TEST(StringHelpers, FindsUserInformationOnlyBeforeThePath) {
    const UserInfoCase cases[] = {
        {"ftp://joe:secret@ftp.example.com/pub", "ftp.example.com/pub", "secret"},
        {"ftp://j%40x:secret@ftp.example.com/", "ftp.example.com/", "secret"},
        {"ftp://joe@host/", "host/", nullptr},
        {"ftp://joe%3Apw@host", "host", "pw"},
        {"ftp://joe%3apw%40host", "host", "pw"},
        {"http://host/path@not-user", nullptr, nullptr},
        {"http://host", nullptr, nullptr},
        {"no scheme@host", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    for (const UserInfoCase& c : cases) {
        const char *user, *password, *host;
        size_t length;
        FindUrlUserInfo(c.url, &user, &password, &length, &host);
        EXPECT_EQ(Text(host), Text(c.host)) << Text(c.url);
        EXPECT_EQ(password ? std::string(password, length) : "(null)", Text(c.password)) << Text(c.url);
        if (c.host) {
            EXPECT_EQ(user, std::strstr(c.url, "://") + 3);
        }
    }
}

TEST(StringHelpers, MasksAndStripsUserInformation) {
    struct Case {
        const char* url;
        const char* masked;
        const char* stripped;
    };
    const Case cases[] = {
        {"ftp://joe:abc@host/x", "ftp://joe:***@host/x", "ftp://host/x"},
        {"ftp://joe:abcdefgh@host/x", "ftp://joe:*****@host/x", "ftp://host/x"},
        {"ftp://joe@host/x", "ftp://joe@host/x", "ftp://host/x"},
        {"http://host/a@b", "http://host/a@b", "http://host/a@b"},
    };
    for (const Case& c : cases) {
        char url[64];
        std::strcpy(url, c.url);
        MaskUrlPassword(url, 5);
        EXPECT_STREQ(url, c.masked);
        std::strcpy(url, c.url);
        StripUrlUserInfo(url);
        EXPECT_STREQ(url, c.stripped);
    }
}

TEST(StringHelpers, ComparesEscapedText) {
    struct Case {
        const char* escaped;
        const char* plain;
        size_t n;
        int expected;
    };
    const Case cases[] = {
        {"subject", "subject", 7, 0},
        {"%73ubject", "subject", 7, 0},
        {"%73UBJECT", "subject", 7, -1},
        {"Subject", "subject", 7, -1},
        {"subjecz", "subject", 7, 1},
        {"subj", "subject", 7, -1},
        {"%7", "s", 1, -1},
        {"%zz", "s", 1, -1},
        {"sub=x", "subject", 3, 0},
        {"%E9", "a", 1, -1},  // compared as signed bytes
    };
    for (const Case& c : cases) EXPECT_EQ(CompareEscaped(c.escaped, c.plain, c.n), c.expected) << c.escaped;
}

TEST(StringHelpers, WalksAListOfPaths) {
    char list[] = "c:\\up\\one.txt, \"d:\\my files\\two.txt\";;c:\\folder\\ e:three";
    char* cursor = list;
    char* name = nullptr;
    char* path = NextListPath(&cursor, &name);
    EXPECT_STREQ(path, "c:\\up\\one.txt");
    EXPECT_STREQ(name, "one.txt");
    path = NextListPath(&cursor, &name);
    EXPECT_STREQ(path, "d:\\my files\\two.txt");
    EXPECT_STREQ(name, "two.txt");
    path = NextListPath(&cursor, &name);
    EXPECT_STREQ(path, "e:three") << "a folder entry is skipped";
    EXPECT_STREQ(name, "three");
    EXPECT_EQ(NextListPath(&cursor, &name), nullptr);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(NextListPath(&cursor, &name), nullptr);
}

}  // namespace
