// An error box that names a URL never shows its password.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "core/MessageBoxes.h"
#include "net/UrlErrorBoxes.h"
#include "resources/CoreStringIds.h"

namespace {

std::string g_caption;
std::string g_text;

int Capture(HWND, const char* text, const char* caption, UINT) {
    g_caption = caption;
    g_text = text;
    return IDOK;
}

TEST(UrlErrors, CaptionIsTheUrlWithItsPasswordMasked) {
    ASSERT_TRUE(CreateMessageBoxes());
    SetTimedMessageBox(Capture);
    ShowUrlError(nullptr, IDS_CONNECTION_CLOSED, UrlHandle("ftp://joe:secretpw@ftp.example.com/", true));
    EXPECT_EQ(g_caption, "ftp://joe:*****@ftp.example.com/");
    EXPECT_EQ(g_caption.find("secret"), std::string::npos);
    EXPECT_EQ(g_text, "Connection closed by remote server");

    ShowUrlErrorWithPrefix(nullptr, IDS_CONNECTION_CLOSED, UrlHandle("http://host/", true), "file.txt");
    EXPECT_EQ(g_caption, "http://host/");
    EXPECT_EQ(g_text, "file.txt\r\n\r\nConnection closed by remote server");
    SetTimedMessageBox(nullptr);
    DestroyMessageBoxes();
}

}  // namespace
