// Reads a local file for a URL record in the manner of a connection: it
// reports 0x8231 when data can be read, 0x8232 once the file has been read
// to its end, and 0x8230 when the file cannot be read, each with its serial
// as the first parameter, to its target handler.
#pragma once

#include <cstdio>
#include <string>

#include "core/MessageSource.h"

// Tests: the next opens of any reader find too many files open, as when
// the program holds all the runtime allows; the next read fails as a
// failing disk would.
void FailNextLocalFileOpens(int count);
void FailNextLocalFileRead();

class LocalFileReader : public MessageSource {
public:
    LocalFileReader(MessageHandler* target, const char* path);
    ~LocalFileReader() override;

    void OnMessage(uint32_t message, uint32_t p1, uint32_t p2) override {}
    // Opens the file and reports that data is there; 33120 when it cannot
    // be opened. While the program has too many files open the open is
    // tried again later (the first time after 100 ms, then every 500 ms).
    [[nodiscard]] int Connect() override;
    void Close() override;
    // Reads the next bytes; at the end of the file reports the end once, a
    // read that failed as 33121.
    int ReadData(char* buffer, int size) override;

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool endReported_ = false;
    bool retryOpen_ = false;  // the open waits for a file handle

    // Opens the file; on too many open files asks to be read again after
    // the delay (the open is retried then). False when neither happened.
    bool Open(uint32_t retryDelayMs);
};
