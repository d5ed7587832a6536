/*
 * Turns window-set records into the record-file bytes of version kWindowSetVersion and back, and
 * also reads the older text form with one value to a line. WriteWindowSet writes a version and a
 * count, then calls WriteRecord for each window, and WriteRecord calls WriteEntry for each history
 * place. ReadWindowSet reads in the same order through ReadRecord and ReadEntry, and skips each
 * field that the file's version predates, so that field keeps its default. Whether a field is
 * present depends only on the version and on earlier fields, so the readers and writers must list
 * fields in the same order.
 */
#include "windows/WindowSetFile.h"

#include <cstdlib>
#include <cstring>

#include "core/RecordFile.h"

namespace {

// These are the versions of the text form that ReadWindowSetText accepts; the record form's range
// is in the header.
constexpr uint16_t kTextVersionFirst = 1000;
constexpr uint16_t kTextVersionLast = 1002;
// Entries of this kind carry four more news fields after their title.
constexpr uint8_t kNewsGroupDocument = 3;

// Each write is made before the && so that a failed write does not skip the later fields; ok only
// remembers that some write failed. For an empty address only a 16-bit zero is written, and
// ReadEntry stops after reading an empty address, so no other field of the entry follows.
bool WriteEntry(FILE* file, const WindowSetEntry& e) {
    if (e.url.empty()) return WriteRecordU16(0, file);
    bool ok = WriteRecordString(e.url.c_str(), file);
    ok = WriteRecordByte(e.posted ? 1 : 0, file) && ok;
    if (e.posted) ok = WriteRecordString(e.postData.c_str(), file) && ok;
    ok = WriteRecordByte(e.kind, file) && ok;
    ok = WriteRecordString(e.title.c_str(), file) && ok;
    if (e.kind == kNewsGroupDocument) {
        ok = WriteRecordU32(e.newsState, file) && ok;
        ok = WriteRecordU16(e.newsFirst, file) && ok;
        ok = WriteRecordU16(e.newsLast, file) && ok;
        ok = WriteRecordU16(e.newsCount, file) && ok;
    }
    return ok;
}

// Fields go out in the order ReadRecord reads them at version 1014, and the bools become bytes
// through the array. The number and links are written as 32 bits, which ReadNumber expects from
// version 1010 on.
bool WriteRecord(FILE* file, const WindowSetRecord& w) {
    bool ok = WriteRecordU32(w.number, file);
    const uint8_t flags[] = {w.showScrollBars, w.showWindowToolbars, w.showAllGroups, w.showAllMessages,
                             w.showThreads,    w.newsSort,           w.specialKind};
    for (uint8_t b : flags) ok = WriteRecordByte(b, file) && ok;
    for (uint32_t link : w.links) ok = WriteRecordU32(link, file) && ok;
    for (uint16_t v : {w.left, w.top, w.width, w.height}) ok = WriteRecordU16(v, file) && ok;
    ok = WriteRecordByte(w.showState, file) && ok;
    ok = WriteRecordByte(w.imageMode, file) && ok;
    ok = WriteRecordByte(w.bottomToolbar, file) && ok;
    ok = WriteRecordU16(w.scale, file) && ok;
    ok = WriteRecordByte(w.documentMode ? 1 : 0, file) && ok;
    ok = WriteRecordByte(w.reservedByte, file) && ok;
    ok = WriteRecordU32(w.reservedWord, file) && ok;
    ok = WriteRecordString(w.homeUrl.c_str(), file) && ok;
    // A count the field cannot hold would misplace every later byte.
    if (w.history.size() > 0xFFFF) return false;
    ok = WriteRecordU16(static_cast<uint16_t>(w.history.size()), file) && ok;
    ok = WriteRecordU16(w.historyPosition, file) && ok;
    for (const WindowSetEntry& e : w.history) ok = WriteEntry(file, e) && ok;
    return ok;
}

// Reads one string field whole (a 16-bit length always fits the buffer).
std::string ReadString(FILE* file, std::vector<char>& buffer) {
    // A result of zero or below gives an empty string, so a failed read looks like an empty field.
    int n = ReadRecordString(buffer.data(), buffer.size(), file);
    return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

// Older files held window numbers and links in 16 bits.
uint32_t ReadNumber(FILE* file, uint16_t version) {
    return version >= 1010 ? ReadRecordU32(file) : ReadRecordU16(file);
}

// Fields are read in WriteEntry's order, and an empty address ends the entry. News fields are read
// only from version 1007 on, so older newsgroup entries keep zeros.
void ReadEntry(FILE* file, uint16_t version, std::vector<char>& buffer, WindowSetEntry* e) {
    e->url = ReadString(file, buffer);
    if (e->url.empty()) return;
    e->posted = ReadRecordByte(file) == 1;
    if (e->posted) e->postData = ReadString(file, buffer);
    e->kind = ReadRecordByte(file);
    e->title = ReadString(file, buffer);
    if (e->kind == kNewsGroupDocument && version >= 1007) {
        e->newsState = ReadRecordU32(file);
        e->newsFirst = ReadRecordU16(file);
        e->newsLast = ReadRecordU16(file);
        e->newsCount = ReadRecordU16(file);
    }
}

// Each version test marks the first version that holds that field. For a version 1008 file,
// showAllGroups through showThreads are read, but newsSort and specialKind keep their defaults.
// The first three links follow ReadNumber's width; the fourth exists only from 1011 on and is
// always 32 bits.
void ReadRecord(FILE* file, uint16_t version, std::vector<char>& buffer, WindowSetRecord* w) {
    w->number = ReadNumber(file, version);
    w->showScrollBars = ReadRecordByte(file) != 0;
    if (version >= 1006) w->showWindowToolbars = ReadRecordByte(file) != 0;
    if (version >= 1008) {
        w->showAllGroups = ReadRecordByte(file);
        w->showAllMessages = ReadRecordByte(file);
        w->showThreads = ReadRecordByte(file);
    }
    if (version >= 1009) w->newsSort = ReadRecordByte(file);
    if (version >= 1013) w->specialKind = ReadRecordByte(file);
    for (int i = 0; i < 3; ++i) w->links[i] = ReadNumber(file, version);
    if (version >= 1011) w->links[3] = ReadRecordU32(file);
    w->left = ReadRecordU16(file);
    w->top = ReadRecordU16(file);
    w->width = ReadRecordU16(file);
    w->height = ReadRecordU16(file);
    w->showState = ReadRecordByte(file);
    w->imageMode = ReadRecordByte(file);
    w->bottomToolbar = ReadRecordByte(file) != 0;
    w->scale = ReadRecordU16(file);
    if (version >= 1012) {
        uint8_t mode = ReadRecordByte(file);
        // Versions 1012 and 1013 stored the mode inverted.
        w->documentMode = version >= 1014 ? (mode != 0) : (mode == 0);
        w->reservedByte = ReadRecordByte(file);
        w->reservedWord = ReadRecordU32(file);
    }
    w->homeUrl = ReadString(file, buffer);
    uint16_t count = ReadRecordU16(file);
    w->historyPosition = ReadRecordU16(file);
    // The history is sized from the stored count before any entry is read. If the file ends, the
    // loop stops and ReadWindowSet, seeing feof, drops every record.
    w->history.resize(count);
    for (WindowSetEntry& e : w->history) {
        ReadEntry(file, version, buffer, &e);
        if (feof(file)) return;
    }
}

// One line of the text form without its line end; false at the end.
bool ReadTextLine(FILE* file, std::string* line) {
    // At most 501 characters are read, so a 600-character line keeps its first 501 and the loop
    // below skips the rest, up to its newline.
    char buffer[502];
    if (!fgets(buffer, sizeof buffer, file)) return false;
    size_t n = strlen(buffer);
    bool whole = n > 0 && buffer[n - 1] == '\n';
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
    line->assign(buffer, n);
    // The rest of an over-long line is not another line.
    if (!whole && !feof(file)) {
        int c;
        while ((c = fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

bool ReadTextNumber(FILE* file, long* value) {
    std::string line;
    if (!ReadTextLine(file, &line)) return false;
    *value = strtol(line.c_str(), nullptr, 10);
    return true;
}

// Five numbers always come first: left, top, width, height and show state. The image mode follows
// from version 1001 on and the home line from 1002 on. Then come the history count, the position
// and one address per line.
bool ReadTextRecord(FILE* file, long version, WindowSetRecord* w) {
    long v[5];
    for (long& x : v)
        if (!ReadTextNumber(file, &x)) return false;
    // Places were written as signed numbers; the record keeps their low bits.
    w->left = static_cast<uint16_t>(v[0]);
    w->top = static_cast<uint16_t>(v[1]);
    w->width = static_cast<uint16_t>(v[2]);
    w->height = static_cast<uint16_t>(v[3]);
    w->showState = static_cast<uint8_t>(v[4]);
    long image;
    if (version >= 1001) {
        if (!ReadTextNumber(file, &image)) return false;
        w->imageMode = static_cast<uint8_t>(image);
    }
    if (version >= 1002) {
        std::string home;
        if (!ReadTextLine(file, &home)) return false;
        // A home line shorter than two characters leaves homeUrl empty.
        if (home.size() >= 2) w->homeUrl = home;
    }
    long count, position;
    if (!ReadTextNumber(file, &count) || !ReadTextNumber(file, &position)) return false;
    // A count outside 0 to 0xFFFF fails the record. The position keeps its low 16 bits, and
    // RestoreHistoryPosition goes to the last entry when the position is out of range.
    if (count < 0 || count > 0xFFFF) return false;
    w->historyPosition = static_cast<uint16_t>(position);
    for (long i = 0; i < count; ++i) {
        WindowSetEntry e;
        if (!ReadTextLine(file, &e.url)) return false;
        // An empty line still uses up one of count but adds no entry, so history can hold fewer
        // than count entries.
        if (!e.url.empty()) w->history.push_back(std::move(e));
    }
    return true;
}

}  // namespace

bool WriteWindowSet(FILE* file, const std::vector<WindowSetRecord>& windows) {
    // More than 0xFFFF windows fail before any byte is written, because the count field is 16
    // bits.
    if (!file || windows.size() > 0xFFFF) return false;
    bool ok = WriteRecordU16(kWindowSetVersion, file);
    ok = WriteRecordU16(static_cast<uint16_t>(windows.size()), file) && ok;
    for (const WindowSetRecord& w : windows) ok = WriteRecord(file, w) && ok;
    return ok;
}

WindowSetReadResult ReadWindowSet(FILE* file, std::vector<WindowSetRecord>* windows) {
    windows->clear();
    // A version outside the known range is reported as a different form, so that the caller can
    // try the text reader.
    uint16_t version = ReadRecordU16(file);
    if (version < kOldestWindowSetVersion || version > kWindowSetVersion)
        return WindowSetReadResult::kNotRecordFile;
    size_t count = ReadRecordU16(file);
    // A file that ends inside the count gives kDamaged.
    if (feof(file)) return WindowSetReadResult::kDamaged;
    // Records past the first kMaxRestoredWindows are never read.
    if (count > kMaxRestoredWindows) count = kMaxRestoredWindows;
    // This buffer is one byte longer than kMaxRecordStringLength and is shared by every string
    // read in this call.
    std::vector<char> buffer(kMaxRecordStringLength + 1);
    windows->resize(count);
    for (WindowSetRecord& w : *windows) {
        ReadRecord(file, version, buffer, &w);
        // A cut or failing file leaves no records at all.
        if (feof(file) || ferror(file)) {
            windows->clear();
            return WindowSetReadResult::kDamaged;
        }
    }
    return WindowSetReadResult::kRead;
}

bool ReadWindowSetText(FILE* file, std::vector<WindowSetRecord>* windows) {
    windows->clear();
    long version, count;
    if (!ReadTextNumber(file, &version) || version < kTextVersionFirst || version > kTextVersionLast)
        return false;
    if (!ReadTextNumber(file, &count) || count < 0) return false;
    // The count is capped at kMaxRestoredWindows: for a count of 25, 20 records are read and the
    // rest of the file is ignored.
    size_t n =
        static_cast<size_t>(count) < kMaxRestoredWindows ? static_cast<size_t>(count) : kMaxRestoredWindows;
    windows->resize(n);
    for (WindowSetRecord& w : *windows) {
        if (!ReadTextRecord(file, version, &w)) {
            windows->clear();
            return false;
        }
    }
    return true;
}
