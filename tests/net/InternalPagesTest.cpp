#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "net/InternalPages.h"

namespace {

TEST(InternalPages, RowsEscapeWhatComesFromOutside) {
    EXPECT_EQ(CachePageRow("znt0001A.htm", "http://h/a?x=\"1\"&y=<b>", 1234),
              "<TR><TD>znt0001A.htm</TD><TD><a href=\"http://h/a?x=&quot;1&quot;&amp;y=&lt;b&gt;\">"
              "http://h/a?x=&quot;1&quot;&amp;y=&lt;b&gt;</a></TD><TD align=right>1234</TD></TR>\n");
    EXPECT_EQ(CachePageRow(nullptr, "http://h/", 5),
              "<TR><TD ALIGN=CENTER>RAM</TD><TD><a href=\"http://h/\">http://h/</a></TD>"
              "<TD align=right>5</TD></TR>\n");
    EXPECT_EQ(HistoryPageRow("http://h/\"x", "<b>bold</b>", 0).find("&lt;b&gt;bold&lt;/b&gt;"),
              std::string("<TR><TD><A HREF=\"http://h/&quot;x\">").size());
    EXPECT_EQ(PluginPageRow("A <Plug>", "x/a|x/b", nullptr, "C:\\p\\a.dll"),
              "<TR><TD>A &lt;Plug&gt;</TD><TD>x/a<BR>x/b</TD><TD>C:\\p\\a.dll</TD></TR>");
}

TEST(InternalPages, TheCacheLinkTextHidesThePasswordButTheLinkKeepsIt) {
    std::string row = CachePageRow("f", "http://user:secretpassword@host/page.html", 1);
    EXPECT_NE(row.find("href=\"http://user:secretpassword@host/page.html\""), std::string::npos);
    EXPECT_NE(row.find(">http://user:*****@host/page.html</a>"), std::string::npos);
    EXPECT_EQ(CacheLinkText("http://u:pw@h/"), "http://u:**@h/");
    std::string longUrl = "http://host/" + std::string(200, 'a');
    EXPECT_EQ(CacheLinkText(longUrl.c_str()), longUrl.substr(0, 70));
}

TEST(InternalPages, PluginPathSplitsIntoFolders) {
    EXPECT_EQ(SplitPluginPath("C:\\a;;C:\\b\\\n\tD:\\c", '\\'),
              (std::vector<std::string>{"C:\\a\\", "C:\\b\\", "D:\\c\\"}));
    EXPECT_TRUE(SplitPluginPath("", '\\').empty());
}

TEST(InternalPages, TheAboutPageStaysWithinItsBuffer) {
    std::string tmpl = "<TITLE>About</TITLE>\xA4%s\xA4 100%% <p>%s</p><p>%s</p>";
    std::string filled = FillAboutTemplate(tmpl, {"Zintu", "C:\\plug<ins>", "x"});
    EXPECT_EQ(filled, "<TITLE>About</TITLE>\"Zintu\" 100% <p>C:\\plug&lt;ins&gt;</p><p>x</p>");
    // A plug-in path far longer than the room: cut, and the page still ends.
    std::string huge(50000, '<');
    filled = FillAboutTemplate(tmpl, {"Zintu", huge, "end"});
    EXPECT_LE(filled.size(), tmpl.size() + kAboutReserve);
    EXPECT_EQ(filled.substr(filled.size() - 14), "</p><p>end</p>");
    EXPECT_EQ(filled.find("&l<"), std::string::npos);
}

TEST(InternalPages, AscTimeHasItsFixedForm) {
    std::string t = AscTime(0);
    EXPECT_EQ(t.size(), 25u);
    EXPECT_EQ(t.back(), '\n');
}

}  // namespace
