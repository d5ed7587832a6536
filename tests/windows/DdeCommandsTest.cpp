// The DDE server's texts: argument lists and numbers, the addresses of the
// open topics and of the shell's execute, and the reply bytes.
#include <gtest/gtest.h>

#include "windows/DdeCommands.h"

namespace {

TEST(DdeCommands, NumberArgumentsReadDecimalHexadecimalAndOctal) {
    struct Case {
        const char* token;
        uint32_t number;
    } cases[] = {
        {"", 0}, {"  12 ", 12}, {"\"7", 7}, {"0x10", 16}, {"0xFFFFFFFF", kDdeAnyWindow},
        {"4294967295", kDdeAnyWindow}, {"010", 8}, {"abc", 0}, {"-1", kDdeAnyWindow},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDdeNumber(c.token), c.number) << c.token;
}

TEST(DdeCommands, ArgumentListsKeepEmptyPlacesAndMissingOnesAreEmpty) {
    std::vector<std::string> args = SplitDdeArguments("\"http://a/\",,0xFFFFFFFF,0");
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[1], "");
    EXPECT_EQ(ParseDdeNumber(DdeArgument(args, 2)), kDdeAnyWindow);
    EXPECT_EQ(DdeArgument(args, 9), "");
    EXPECT_TRUE(SplitDdeArguments("").empty());
    EXPECT_TRUE(SplitDdeArguments(nullptr).empty());
    EXPECT_EQ(DdeOpenUrlAddress("\"http://a/b\""), "http://a/b");
    EXPECT_EQ(DdeOpenUrlAddress("\"http://a/b"), "http://a/b");
    EXPECT_EQ(DdeOpenUrlAddress("http://a/b"), "http://a/b");
}

TEST(DdeCommands, ExecuteTextGivesOneAddressPerPiece) {
    struct Case {
        const char* command;
        std::vector<std::string> addresses;
    } cases[] = {
        {"[open(\"u1\")][\"u2\"]", {"u1", "u2"}},
        {"[OPEN(\"u1\",\"x\")]", {"u1"}},
        {"\"C:\\a b\\c.htm\"", {"C:\\a b\\c.htm"}},
        {"  plain.htm  ", {"plain.htm"}},
        {"[][ ][open()]", {}},
        {"\"u1,u2\"", {"u1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DdeExecuteAddresses(c.command), c.addresses) << c.command;
    EXPECT_EQ(DdeExecuteQuotedText("[open(\"mailto://x\")]"), "mailto://x\")]");
    EXPECT_EQ(DdeExecuteQuotedText("plain"), "");
}

TEST(DdeCommands, RepliesHaveTheirExactBytes) {
    EXPECT_EQ(DdeNumberReply(0x10000), (std::vector<uint8_t>{0, 0, 1, 0, 0}));
    EXPECT_EQ(DdeWindowListReply({1, 2, 4}), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(DdeWindowListReply({}).empty());
    EXPECT_EQ(DdeWindowListReply(std::vector<uint32_t>(300, 1)).size(), 255u * 4 + 5);
    EXPECT_EQ(DdeWindowInfoText("http://a/", "Home"), "\"http://a/\",\"Zintu - [Home]\"");
    EXPECT_EQ(DdeWindowInfoText("http://a/", ""), "\"http://a/\",\"Zintu - [http://a/]\"");
}

TEST(DdeCommands, WindowGeometryIsHeldWithinItsRange) {
    std::vector<std::string> args = SplitDdeArguments("1,1,-5000,20000,-1000,");
    EXPECT_EQ(DdeGeometryValue(args, 2), -999);
    EXPECT_EQ(DdeGeometryValue(args, 3), 10000);
    EXPECT_EQ(DdeGeometryValue(args, 4), kDdeUnchanged);
    EXPECT_EQ(DdeGeometryValue(args, 5), kDdeUnchanged);
    EXPECT_EQ(DdeGeometryValue(args, 6), kDdeUnchanged);
}

}  // namespace
