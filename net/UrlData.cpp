// A record's data: the memory block, cache files, saving and keeping, and the
// content-kind decisions. Delivery to the page and the notices to windows
// are in UrlDelivery.cpp.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "net/ContentTypes.h"
#include "net/LzwDecoder.h"
#include "net/SniffContent.h"
#include "net/UrlErrors.h"
#include "net/UrlPageContent.h"
#include "net/UrlRecord.h"
#include "net/UrlRegistry.h"
#include "net/UrlSettings.h"

namespace {

std::string BaseName(const std::string& path) {
    size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace

// Grows or allocates the memory block and takes one lock on it; every successful call must be
// paired with UnlockBuffer. With no block, the size is wanted, or 8192 when wanted is zero or
// less, and kept_ restarts at 0. With a block and wanted <= 0, it grows only when kept_ fills more
// than half of it, e.g. capacity 8192 and kept_ 5000 give 13192. A positive wanted above capacity
// becomes the new size. On allocation failure it returns null, and the old block and lock count
// are unchanged.
char* UrlRecord::LockBuffer(int32_t wanted) {
    int32_t size = capacity_;
    if (!block_) {
        size = wanted > 0 ? wanted : 8192;
        kept_ = 0;
    } else if (wanted <= 0) {
        if (kept_ > capacity_ / 2) size = kept_ + capacity_;
    } else if (wanted > capacity_) {
        size = wanted;
    }
    // The clamp can make size smaller than capacity_; the copy below then keeps only the first
    // size bytes.
    if (size > kMaxBlock) size = kMaxBlock;
    if (!block_ || size != capacity_) {
        // One byte more than size is allocated; capacity_ does not count it.
        std::unique_ptr<char[]> grown(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
        if (!grown) return nullptr;
        if (block_) {
            int32_t keep = capacity_ < size ? capacity_ : size;
            std::memcpy(grown.get(), block_.get(), static_cast<size_t>(keep));
        }
        block_ = std::move(grown);
        capacity_ = size;
    }
    ++lockCount_;
    return block_.get();
}

void UrlRecord::UnlockBuffer() {
    // Extra unlocks never take the count below zero.
    if (lockCount_ > 0) --lockCount_;
}

// Drops both buffers and all locks at once, but leaves bytesLoaded_, kept_ and newBytes_ for the
// caller to reset.
void UrlRecord::FreeBuffer() {
    block_.reset();
    capacity_ = 0;
    lockCount_ = 0;
    transfer_.reset();
    transferCapacity_ = 0;
}

// Without an HTTP type, at most three letters or digits of the name's extension are used, and
// any-case "jpe" becomes "jpg": "photo.jpeg" gives "jpg". With a type, the same name gives "jpeg".
std::string UrlRecord::CacheFileExtension() const {
    std::string ext;
    const char* type = nullptr;
    if (HttpPart* http = GetHttpPart(); http && !http->contentType.empty()) type = http->contentType.c_str();
    std::string fromName = ExtensionOfName(GetName());
    if (type) {
        // The name's own extension, else the one known for the type; up to
        // 10 characters, ending at the first character that is no letter or
        // digit.
        if (fromName.empty()) {
            if (const KnownContentType* t = FindContentTypeByType(type)) {
                fromName = t->extensions;
                // Only the text before the first space is used, e.g. "htm html" gives "htm".
                fromName = fromName.substr(0, fromName.find(' '));
            }
        }
        for (char c : fromName) {
            if (!std::isalnum(static_cast<unsigned char>(c)) || ext.size() == 10) break;
            ext.push_back(c);
        }
    } else {
        for (char c : fromName) {
            if (!std::isalnum(static_cast<unsigned char>(c)) || ext.size() == 3) break;
            ext.push_back(c);
        }
        if (ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 'j' &&
            std::tolower(static_cast<unsigned char>(ext[1])) == 'p' &&
            std::tolower(static_cast<unsigned char>(ext[2])) == 'e')
            ext = "jpg";
    }
    return ext;
}

bool UrlRecord::MakeCacheFileName() {
    // An existing name is kept, so calling this again never makes a second file.
    if (!fileName_.empty()) return true;
    UrlRegistry* registry = UrlRegistry::Instance();
    if (!registry) return false;
    std::string path = registry->NewCacheFileName(CacheFileExtension().c_str());
    if (path.empty()) return false;
    if (scheme_ == kSchemeFile) {
        // A file: record's names are full paths of the user's files; a
        // cache file made for it (a generated listing) is ours to delete.
        fileName_ = path;
        SetTempFileCopy(true);
    } else {
        // Other schemes keep only the part after the last slash or backslash.
        fileName_ = BaseName(path);
    }
    return true;
}

std::FILE* UrlRecord::OpenLocalFile(const char* mode) const {
    std::string path = GetLocalFilePath();
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

void UrlRecord::CloseOpenFile() {
    if (openFile_) std::fclose(openFile_);
    openFile_ = nullptr;
}

// The file stays open across calls until CloseOpenFile. "r+b" is tried first so that bytes already
// in the file are not truncated; "wb" creates the file when it is missing. A failed seek to the
// end closes the file and the append fails. Returns true only when every byte was written.
bool UrlRecord::AppendToFile(const char* bytes, int32_t count) {
    if (count <= 0) return true;
    if (!openFile_) {
        openFile_ = OpenLocalFile("r+b");
        if (!openFile_) openFile_ = OpenLocalFile("wb");
        if (openFile_ && std::fseek(openFile_, 0, SEEK_END) != 0) CloseOpenFile();
    }
    if (!openFile_) return false;
    return std::fwrite(bytes, 1, static_cast<size_t>(count), openFile_) == static_cast<size_t>(count);
}

bool UrlRecord::AppendRaw(const char* bytes, int32_t length) {
    if (length <= 0) return true;
    if (GetStorage() == kStoredNowhere) SetStorage(kStoredInMemory);
    if (GetStorage() == kStoredInMemory) {
        // Summed in 64 bits, so a large length cannot overflow.
        int64_t need = static_cast<int64_t>(bytesLoaded_) + length;
        if (need < kMaxBlock + 1) {
            int32_t size = block_ ? capacity_ : 0;
            // Rounds up to the next multiple of 1024 strictly above need: need 3000 gives 3072,
            // and need 2048 also gives 3072.
            if (need > size) size = static_cast<int32_t>((need / 1024 + 1) * 1024);
            if (size > kMaxBlock) size = kMaxBlock;
            char* p = LockBuffer(size);
            // The lock is released at once; the pointer is used only before any other call can
            // reallocate the block.
            UnlockBuffer();
            // This also catches a failed allocation, and a block clamped below need.
            if (p && capacity_ >= need) {
                std::memcpy(p + bytesLoaded_, bytes, static_cast<size_t>(length));
                bytesLoaded_ += length;
                return true;
            }
            storeError_ = kErrNotEnoughMemory;
            return false;
        }
        // Too large for the block: everything moves to a cache file.
        storeError_ = kErrCannotWriteCache;
        if (!MakeCacheFileName()) return false;
        SetStorage(kStoredInFile);
        // The bytes already held in memory go first, so the file keeps the data in order.
        bool ok = AppendToFile(block_.get(), block_ ? bytesLoaded_ : 0);
        FreeBuffer();
        kept_ = newBytes_ = 0;
        if (!ok) return false;
    }
    // Reached both for file storage and right after a move from memory; the new bytes are appended
    // after the old ones.
    storeError_ = kErrCannotWriteCache;
    if (!AppendToFile(bytes, length)) return false;
    bytesLoaded_ += length;
    return true;
}

void UrlRecord::ReleaseLocalFile() {
    CloseOpenFile();
    if (flags_ & kFlagKeepFile) {
        // A kept file belongs to the user: only its name is forgotten, and the file stays on disk.
        fileName_.clear();
    } else {
        DeleteCacheFile();
    }
}

void UrlRecord::Reset() {
    // Nothing is dropped while a load is still writing.
    if (GetLoadStatusHere() == kLoadLoading) return;
    if (HttpPart* http = GetHttpPart()) http->upload.reset();
    ReleaseLocalFile();
    FreeBuffer();
    // The table bits stay: the registry moves records between its tables.
    storage_ &= 0xF0;
    // Only the bits in 0x78 survive; the load status becomes kLoadEmpty.
    status_ = static_cast<uint8_t>((status_ & 0x78) | kLoadEmpty);
    contentLength_ = bytesLoaded_ = 0;
    previousFileName_.clear();
    loadTime_ = 0;
    // The content kind stays; only the inline and announced bits are cleared, and the record is
    // marked as not delivering.
    kind_ = static_cast<uint8_t>((kind_ & ~(kKindInlineLoad | kKindAnnounced)) | kKindNotDelivering);
    kept_ = newBytes_ = 0;
}

int UrlRecord::GetStatusCheckingFile(bool chain) {
    // With chain set, the check and any reset apply to the end of the chain, not to this record.
    UrlRecord* r = chain ? ChainEnd() : this;
    if (r->GetLoadStatusHere() == kLoadLoaded && r->GetStorage() == kStoredInFile &&
        !FileExists(r->GetLocalFilePath()))
        r->Reset();
    return r->GetLoadStatusHere();
}

bool UrlRecord::StoreInCacheFile() {
    UrlRecord* r = ChainEnd();
    if (r->GetLoadStatusHere() == kLoadLoading) return false;
    // A named file already holds the data, so nothing is written again.
    if (!r->fileName_.empty()) return true;
    if (r->GetStorage() != kStoredInMemory || !r->block_) return false;
    if (!r->MakeCacheFileName()) return false;
    std::FILE* f = r->OpenLocalFile("wb");
    bool ok = f && std::fwrite(r->block_.get(), 1, static_cast<size_t>(r->bytesLoaded_), f) ==
                       static_cast<size_t>(r->bytesLoaded_);
    // A failed close can mean lost buffered bytes, so it counts as a failed write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        // On failure the partial file goes, and the data stays in the memory block.
        r->DeleteCacheFile();
        return false;
    }
    r->FreeBuffer();
    r->SetStorage(kStoredInFile);
    if (UrlRegistry* registry = UrlRegistry::Instance()) {
        switch (r->GetCacheRelation()) {
            case kListCache:
                // FreeBuffer leaves bytesLoaded_ alone, so the size counted here is still the size
                // that was written.
                registry->AddCacheBytes(r->bytesLoaded_);
                break;
            case kListTemporary:
                registry->AddTemporaryBytes(r->bytesLoaded_);
                break;
            case kListNever:
                break;
            // Records on any other list are moved to the cache list.
            default:
                registry->MoveToCacheList(UrlHandle(r, nullptr));
                break;
        }
    }
    return true;
}

void UrlRecord::ReleaseUnusedData() {
    int status = GetLoadStatusHere();
    // Data that is being loaded, delivered or used stays where it is.
    if (status == kLoadLoading || status == kLoadDelivering || inUse_ != 0) return;
    bool news = scheme_ == kSchemeNews || scheme_ == kSchemeSnews;
    if (news && GetContentKind() == kKindNewsServers) return;
    if (GetStorage() == kStoredInMemory) {
        // Memory data that is neither on the cache list nor news is dropped; the rest is moved to
        // a cache file, and dropped if that fails.
        if (GetCacheRelation() != kListCache && !news) {
            Reset();
        } else if (!StoreInCacheFile()) {
            Reset();
        }
    }
    if (kind_ & kKindNotDelivering) ReleaseContent();
}

bool CopyFileData(const char* from, const char* to) {
    // A file copied onto itself is there already; opening it to be written
    // would empty it.
    std::error_code same;
    // If the check itself fails, e.g. because the target does not exist yet, it gives false and
    // the copy goes ahead.
    if (std::filesystem::equivalent(from, to, same)) return true;
    std::FILE* in = std::fopen(from, "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> block(1000);
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(block.data(), 1, block.size(), in)) > 0)
        ok = std::fwrite(block.data(), 1, n, out) == n;
    // A read error also ends the loop above, so it is checked here.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    return ok;
}

bool UrlRecord::SaveToFile(const char* path) {
    UrlRecord* r = ChainEnd();
    if (path == nullptr || r->GetLoadStatusHere() == kLoadLoading) return false;
    // News server lists and group lists cannot be saved.
    if (r->scheme_ == kSchemeNews || r->scheme_ == kSchemeSnews) {
        int kind = r->GetContentKind();
        if (kind == kKindNewsServers || kind == kKindNewsGroup) return false;
    }
    // Memory data is written to a cache file first, so the copy always runs from file to file.
    if (r->GetStorage() == kStoredInMemory && !r->StoreInCacheFile()) return false;
    // Closing flushes bytes still buffered for appends before the file is read.
    r->CloseOpenFile();
    std::string local = r->GetLocalFilePath();
    return !local.empty() && CopyFileData(local.c_str(), path);
}

// Unlike SaveToFile, this works on this record itself, not on the end of its chain.
bool UrlRecord::KeepAsFile(const char* path) {
    if (path == nullptr) return false;
    if (GetStorage() == kStoredInMemory && !StoreInCacheFile()) return false;
    std::string old = GetLocalFilePath();
    CloseOpenFile();
    if (!old.empty()) {
        // The old file goes only once its copy is safely in place.
        if (!CopyFileData(old.c_str(), path)) return false;
        // A file: record's own file is deleted only when it is a temporary copy; an already kept
        // file is never deleted.
        if (!(flags_ & kFlagKeepFile) && (scheme_ != kSchemeFile || (flags_ & kFlagTempCopy)))
            std::remove(old.c_str());
    }
    if (UrlRegistry* registry = UrlRegistry::Instance())
        (void)registry->RemoveFromCacheLists(UrlHandle(this, nullptr), true);
    SetCacheRelation(kListNever);
    flags_ |= kFlagKeepFile;
    fileName_ = path;
    if (GetLoadStatusHere() != kLoadLoading) Reset();
    return true;
}

bool UrlRecord::DecodeCompressedFile() {
    // Closing flushes appended bytes before the file is read.
    CloseOpenFile();
    UrlRegistry* registry = UrlRegistry::Instance();
    if (registry == nullptr) return false;
    std::FILE* in = OpenLocalFile("rb");
    if (in == nullptr) return false;
    std::string path = registry->NewCacheFileName(CacheFileExtension().c_str());
    std::FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    bool ok = false;
    if (out != nullptr) {
        LzwDecoder decoder;
        ok = decoder.Decode(in, out);
        if (std::fclose(out) != 0) ok = false;
    }
    std::fclose(in);
    // On failure the partial output goes, and the compressed file stays in use.
    if (!ok) {
        if (!path.empty()) std::remove(path.c_str());
        return false;
    }
    DeleteCacheFile();
    fileName_ = BaseName(path);
    // The encoding is cleared so the data is not decoded twice.
    SetEncoding(0);
    struct stat st;
    // The sizes become those of the decoded file.
    if (stat(path.c_str(), &st) == 0) bytesLoaded_ = contentLength_ = static_cast<int32_t>(st.st_size);
    return true;
}

int32_t UrlRecord::ReadLocalData(int32_t offset, int32_t length, char* out) {
    if (offset < 0 || length <= 0) return 0;
    if (GetStorage() == kStoredInMemory) {
        if (!block_ || offset >= bytesLoaded_) return 0;
        int32_t n = bytesLoaded_ - offset < length ? bytesLoaded_ - offset : length;
        std::memcpy(out, block_.get() + offset, static_cast<size_t>(n));
        return n;
    }
    if (GetStorage() != kStoredInFile) return 0;
    // The first bytesLoaded_ - kept_ bytes are in the file and the last kept_ bytes are at the
    // start of the block. With 10000 loaded and kept_ 2000, offset 7500 and length 1000 read 500
    // bytes from the file and then 500 from the block, from block offset 0.
    int32_t inFile = bytesLoaded_ - kept_;
    int32_t done = 0;
    if (offset < inFile) {
        // Flushing makes bytes still buffered for appends visible to this second handle.
        if (openFile_) std::fflush(openFile_);
        std::FILE* f = OpenLocalFile("rb");
        if (f) {
            int32_t want = inFile - offset < length ? inFile - offset : length;
            if (std::fseek(f, offset, SEEK_SET) == 0)
                done = static_cast<int32_t>(std::fread(out, 1, static_cast<size_t>(want), f));
            std::fclose(f);
        }
        // A short read from the file stops here, so no gap is filled from the block.
        if (done < inFile - offset && done < length) return done;
    }
    int32_t fromKept = offset + done - inFile;
    if (block_ && fromKept >= 0 && fromKept < kept_) {
        int32_t n = kept_ - fromKept < length - done ? kept_ - fromKept : length - done;
        std::memcpy(out + done, block_.get() + fromKept, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

int UrlRecord::KindFromContentType(const char* type, const char* name, const char* extension) {
    // An explicit extension takes precedence over the name's extension.
    std::string ext = extension ? std::string(extension) : ExtensionOfName(name);
    std::string t = type ? type : "";
    bool trust = GetUrlSettings().trustServerTypes;
    // An empty type is always weak. "text/plain" and "application/octet-stream" are weak only when
    // server types are not trusted; for those, the extension then decides, e.g. "a.gif" gives the
    // GIF type.
    bool weak = t.empty() || (!trust && (t == "text/plain" || t == "application/octet-stream"));
    ContentTypeSource* viewers = GetContentTypeSource();
    if (weak) {
        std::string listed;
        if (viewers && !ext.empty() && viewers->TypeOfExtension(ext, listed)) {
            t = listed;
        } else if (const KnownContentType* byExt = FindContentTypeByExtension(ext)) {
            t = byExt->type;
        } else if (t.empty() || !trust) {
            // A type given by a trusted server stands; otherwise the data decides.
            return kKindNotYetKnown;
        }
    }
    if (viewers) {
        int kind = viewers->KindOfType(t.c_str());
        // A negative kind means the viewer list has no verdict, so the known-type table is asked
        // next.
        if (kind >= 0) return kind;
    }
    if (const KnownContentType* byType = FindContentTypeByType(t.c_str())) return byType->kind;
    return t == "*/*" ? kKindNotYetKnown : kKindUnknownType;
}

void UrlRecord::SetContentType(const char* type) {
    UrlRecord* r = ChainEnd();
    // The type string is stored on this record, but the kind is set on the end of the chain.
    contentType_ = type ? type : "";
    r->SetContentKindHere(type ? r->KindFromContentType(type, r->GetName(), nullptr) : kKindNotYetKnown);
}

void UrlRecord::GuessKindFromExtension() {
    UrlRecord* r = ChainEnd();
    // The cache file's name takes precedence over the record's name; an empty extension leaves the
    // kind not yet known.
    const char* source = r->fileName_.empty() ? r->GetName() : r->fileName_.c_str();
    std::string ext = ExtensionOfName(source);
    r->SetContentKindHere(ext.empty() ? kKindNotYetKnown
                                      : r->KindFromContentType(nullptr, nullptr, ext.c_str()));
}
