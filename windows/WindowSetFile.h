// The window-set file: the open document windows (place, display options,
// links between windows, news options, scale, home page and the whole
// history with titles and posted bodies), so that they can be made again at
// the next start or from a file the user names.
//
// The file is a record file (core/RecordFile.h) of version 1014; versions
// 1005 to 1013 are still read, with the fields each of them lacks left at
// their defaults. An older text form (versions 1000 to 1002, one value a
// line) is read as well. This part only turns records into bytes and back;
// windows/WindowSets.cpp gathers them from the windows and applies them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr uint16_t kWindowSetVersion = 1014;
constexpr uint16_t kOldestWindowSetVersion = 1005;
// No more windows than this are made from one file.
constexpr size_t kMaxRestoredWindows = 20;

struct WindowSetEntry {
    // Empty: a history place without a document; nothing else is kept.
    std::string url;
    bool posted = false;
    std::string postData;
    uint8_t kind = 0;
    std::string title;
    // The state a newsgroup document (kind 3) hands over.
    uint32_t newsState = 0;
    uint16_t newsFirst = 0, newsLast = 0, newsCount = 0;
};

struct WindowSetRecord {
    uint32_t number = 0;
    bool showScrollBars = true;
    bool showWindowToolbars = true;
    uint8_t showAllGroups = 0, showAllMessages = 0, showThreads = 0, newsSort = 0;
    uint8_t specialKind = 0;
    uint32_t links[4] = {};
    // The place as the low 16 bits of each value.
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint8_t showState = 0;  // 0 normal, 1 minimised, 2 maximised
    // Images shown (bit 0) plus twice images loaded without asking.
    uint8_t imageMode = 3;
    bool bottomToolbar = true;
    uint16_t scale = 100;
    uint8_t documentMode = 0;
    uint8_t reservedByte = 0;
    uint32_t reservedWord = 0;
    std::string homeUrl;
    // 1-based place of the current entry.
    uint16_t historyPosition = 0;
    std::vector<WindowSetEntry> history;
};

// Writes the version, the count and every record; false when a byte could
// not be written or a field does not fit its length (the file is then not
// to be trusted).
[[nodiscard]] bool WriteWindowSet(FILE* file, const std::vector<WindowSetRecord>& windows);

enum class WindowSetReadResult {
    kRead,
    kNotRecordFile,  // the first field is no version this reader knows
    kDamaged,        // the file ended or broke inside a record
};
// Reads a record file: at most kMaxRestoredWindows records. A file that ends
// before the records it announces is damaged and gives no windows at all, so
// that a cut file is never restored as if it were whole.
[[nodiscard]] WindowSetReadResult ReadWindowSet(FILE* file, std::vector<WindowSetRecord>* windows);
// Reads the older text form from its start. False for another version or a
// file that ends inside a record (windows is then empty). Its history
// entries carry only their address; its place numbers are signed.
[[nodiscard]] bool ReadWindowSetText(FILE* file, std::vector<WindowSetRecord>* windows);
