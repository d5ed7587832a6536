// The shared font, byte-clear, wide-text and shell-path helpers, on the
// system's own code page and shell folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ShellUtilities.h"
#include "tests/support/TestPaths.h"

using namespace testing_support;

namespace {

TEST(ShellUtilities, TheSystemFontDescriptionIsThirteenHighNormalWeightSystem) {
    LOGFONTA font;
    // Filling the structure with 0xAB first means any field InitSystemLogFont leaves unwritten
    // shows up as nonzero, so the checks below prove the call sets every field and not only
    // height, weight and face.
    std::memset(&font, 0xAB, sizeof font);
    EXPECT_EQ(InitSystemLogFont(&font), 1);
    EXPECT_EQ(font.lfHeight, 13);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_STREQ(font.lfFaceName, "System");
    // Width, escapement and orientation must come back zero, as must every BYTE field in the next
    // loop.
    for (LONG field : {font.lfWidth, font.lfEscapement, font.lfOrientation}) EXPECT_EQ(field, 0);
    for (BYTE field : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                       font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        EXPECT_EQ(field, 0);
}

TEST(ShellUtilities, ZeroBytesClearsExactlyTheCountGiven) {
    const struct {
        int count;
        // Each case is a count and the number of leading bytes expected cleared: a zero or
        // negative count clears nothing, yet the call still returns 1.
        int cleared;
    } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {7, 7}, {8, 8}, {36, 36}, {60, 60}};
    for (const auto& c : cases) {
        // The buffer is 72 bytes, longer than the largest count of 60, so a write past the count
        // would show as a zero where 0x5A must remain.
        std::vector<unsigned char> bytes(72, 0x5A);
        EXPECT_EQ(ZeroBytes(bytes.data(), c.count), 1) << c.count;
        for (int i = 0; i < 72; ++i) EXPECT_EQ(bytes[i], i < c.cleared ? 0 : 0x5A) << c.count << " at " << i;
    }
}

TEST(ShellUtilities, AnsiTextBecomesATerminatedWideString) {
    // With a length of -1 the text is read up to its terminator; an empty input still yields a
    // buffer holding just L'\0', not null.
    wchar_t* empty = AnsiToWide("", -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], L'\0');
    FreeWideText(empty);

    wchar_t* whole = AnsiToWide("Zintu page", -1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::wstring(whole), L"Zintu page");
    FreeWideText(whole);

    // A length shorter than the text takes just that much, terminated,
    // and reads nothing behind it.
    const char unterminated[5] = {'a', 'b', 'c', 'd', 'e'};
    // Only the first 3 of the 5 unterminated bytes are converted, giving L"abc" with its own
    // terminator.
    wchar_t* part = AnsiToWide(unterminated, 3);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::wstring(part), L"abc");
    FreeWideText(part);

    // A negative length other than -1, here -2, gives nullptr, as does a null source.
    EXPECT_EQ(AnsiToWide("x", -2), nullptr);
    EXPECT_EQ(AnsiToWide(nullptr, -1), nullptr);
}

TEST(ShellUtilities, AKnownPathGivesItsItemAndAnUnknownOneNone) {
    (void)CoInitialize(nullptr);
    IShellFolder* desktop = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)));
    ScratchDir dir;
    const std::string file = dir.File("download.txt");
    WriteWholeFile(file, "saved");

    // A full path parsed against the desktop gives an absolute item list, and turning it back into
    // a path must give the same folder, compared without regard to case.
    LPITEMIDLIST folderItem = ParseDisplayNameToIdList(nullptr, desktop, dir.Path().c_str());
    ASSERT_NE(folderItem, nullptr);
    char path[MAX_PATH] = "";
    ASSERT_TRUE(SHGetPathFromIDListA(folderItem, path));
    EXPECT_EQ(lstrcmpiA(path, dir.Path().c_str()), 0) << path;

    // The file's name within its bound folder, as the transfer window asks.
    IShellFolder* folder = nullptr;
    ASSERT_TRUE(SUCCEEDED(desktop->BindToObject(folderItem, nullptr, IID_IShellFolder,
                                                reinterpret_cast<void**>(&folder))));
    // Against the bound folder a bare file name is enough.
    LPITEMIDLIST fileItem = ParseDisplayNameToIdList(nullptr, folder, "download.txt");
    EXPECT_NE(fileItem, nullptr);
    // A file that does not exist and a path on a drive that does not exist both give nullptr.
    EXPECT_EQ(ParseDisplayNameToIdList(nullptr, folder, "no-such-file.txt"), nullptr);
    EXPECT_EQ(ParseDisplayNameToIdList(nullptr, desktop, "Q:\\no\\such\\folder\\here"), nullptr);

    // Item lists come from the shell allocator and are freed with CoTaskMemFree; the interfaces
    // are released before COM is shut down.
    CoTaskMemFree(fileItem);
    CoTaskMemFree(folderItem);
    folder->Release();
    desktop->Release();
    CoUninitialize();
}

}  // namespace
