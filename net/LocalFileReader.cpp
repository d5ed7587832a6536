/*
 * Opens the path on Connect and posts data-ready. ReadData then pulls bytes until fread gives
 * nothing, closes the file and reports end or failure once. An open that fails with EMFILE does
 * not fail the load: the reader posts data-ready after a delay, and the next ReadData tries the
 * open again. Two file-wide test switches, shared by every reader, force EMFILE opens and one
 * failed read.
 */
#include "net/LocalFileReader.h"

#include <cerrno>

#include "core/InternalMessages.h"
#include "core/MessageHandler.h"
#include "net/UrlErrors.h"

namespace {

bool g_failNextRead = false;
int g_failOpens = 0;

}  // namespace

void FailNextLocalFileOpens(int count) {
    g_failOpens = count;
}

void FailNextLocalFileRead() {
    g_failNextRead = true;
}

LocalFileReader::LocalFileReader(MessageHandler* target, const char* path)
    : MessageSource(target), path_(path ? path : "") {}

LocalFileReader::~LocalFileReader() {
    Close();
}

bool LocalFileReader::Open(uint32_t retryDelayMs) {
    errno = 0;
    if (g_failOpens > 0) {
        --g_failOpens;
        file_ = nullptr;
        errno = EMFILE;
    } else {
        file_ = std::fopen(path_.c_str(), "rb");
    }
    // Only EMFILE means waiting for a handle. errno was cleared above, so a value left by an
    // earlier call cannot make another failure look like this one.
    retryOpen_ = !file_ && errno == EMFILE;
    if (retryOpen_ && target_) target_->PostDelayed(kMsgDataReady, serial_, 0, retryDelayMs);
    return file_ || retryOpen_;
}

int LocalFileReader::Connect() {
    Close();
    endReported_ = false;
    if (!Open(100)) return kErrCannotOpenFile;
    if (file_ && target_) target_->Post(kMsgDataReady, serial_, 0);
    return 0;
}

void LocalFileReader::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int LocalFileReader::ReadData(char* buffer, int size) {
    if (!file_ && retryOpen_ && !endReported_) {
        if (!Open(500)) {
            endReported_ = true;
            if (target_) target_->Post(kMsgConnectionFailed, serial_, kErrCannotOpenFile);
        }
    }
    if (!file_ || size <= 0) return 0;
    const bool injected = g_failNextRead;
    g_failNextRead = false;
    size_t n = injected ? 0 : std::fread(buffer, 1, static_cast<size_t>(size), file_);
    if (n > 0) return static_cast<int>(n);
    // Zero bytes is a normal end unless ferror or the injected failure says otherwise. The file is
    // closed first, so later reads return 0 at once.
    bool failed = injected || std::ferror(file_) != 0;
    Close();
    if (!endReported_ && target_) {
        endReported_ = true;
        if (failed) {
            target_->Post(kMsgConnectionFailed, serial_, kErrCannotReadFile);
        } else {
            target_->Post(kMsgConnectionEnded, serial_, 0);
        }
    }
    return 0;
}
