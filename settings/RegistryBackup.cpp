/*
 * Saves a registry subtree to a binary file and writes such a file back into the registry, with
 * helpers to find a root key by name, delete a subtree and set a key's default text. Export writes
 * the header with starting buffer sizes, walks the tree depth first through Writer::WriteKey while
 * the sizes grow to the longest path, name and data met, then rewrites the header with the final
 * sizes. Import checks the header, sizes its three buffers from it, then reads key records one
 * after another, creating each key and setting its values.
 */
#include "settings/RegistryBackup.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text fills the front of a 100-byte field whose remaining bytes are zero; readers compare all
// 100 bytes.
constexpr char kHeaderText[] = "ZINTU-REGISTRY-FILE\nDO-NOT-EDIT\n\n";
constexpr DWORD kHeaderTextSize = 100;
// 100 bytes of text, then four little-endian words at offsets 100, 104, 108 and 112: version, path
// size, name size, data size.
constexpr DWORD kHeaderSize = 116;
constexpr DWORD kVersion = 1;
// The five bytes that open each key record; with the four-byte value count they make the nine-byte
// head the reader looks for.
constexpr char kKeyMark[5] = {'\n', 'K', 'E', 'Y', '\0'};

struct Root {
    const char* name;
    HKEY key;
};

const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

bool IsRootKey(HKEY key) {
    for (const Root& root : kRoots)
        if (root.key == key) return true;
    return false;
}

// Stores the value little-endian, lowest byte first, so 0x01020304 becomes 04 03 02 01.
void PutWord(unsigned char* at, DWORD value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The inverse of PutWord, reading four bytes lowest first.
DWORD GetWord(const unsigned char* at) {
    return at[0] | (DWORD(at[1]) << 8) | (DWORD(at[2]) << 16) | (DWORD(at[3]) << 24);
}

// The file with the sizes of the three reading buffers, grown as the keys
// written need them.
class Writer {
public:
    explicit Writer(HANDLE file) : file_(file) {}

    // A zero-length write succeeds without a call; otherwise a short write counts as failure.
    bool Write(const void* bytes, DWORD size) {
        DWORD written = 0;
        return size == 0 || (WriteFile(file_, bytes, size, &written, nullptr) && written == size);
    }
    bool WriteWord(DWORD value) {
        unsigned char bytes[4];
        PutWord(bytes, value);
        return Write(bytes, 4);
    }
    // Padding past the text stays zero, which is what the reader's 100-byte comparison expects.
    // The file pointer goes back to the start so that the second call overwrites the placeholder
    // header.
    bool WriteHeader() {
        unsigned char header[kHeaderSize] = {};
        std::memcpy(header, kHeaderText, sizeof kHeaderText);
        PutWord(header + 100, kVersion);
        PutWord(header + 104, pathSize);
        PutWord(header + 108, nameSize);
        PutWord(header + 112, dataSize);
        return SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 && Write(header, kHeaderSize);
    }

    // Writes the key of the path and its subkeys: 0, or the error that ends
    // the export.
    long WriteKey(HKEY key, std::string& path) {
        // The longest name and data sizes decide how large the enumeration buffers must be before
        // any value is read.
        DWORD values = 0, longestName = 0, longestData = 0;
        LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                       &longestName, &longestData, nullptr, nullptr);
        // A key that went away or may not be read is left out.
        if (status == ERROR_INSUFFICIENT_BUFFER || status == ERROR_ACCESS_DENIED ||
            status == ERROR_FILE_NOT_FOUND)
            return 0;
        if (status != ERROR_SUCCESS) return status;
        // The name buffer needs one byte beyond the longest name for its terminator.
        if (!Grow(name_, nameSize, longestName + 1) || !Grow(data_, dataSize, longestData + 1))
            return ERROR_OUTOFMEMORY;

        // The path, its terminator and one byte more that readers ignore.
        const DWORD pathLength = static_cast<DWORD>(path.size()) + 2;
        // The header's path size must cover every record so that the reader's buffer takes the
        // longest path.
        if (pathLength > pathSize) pathSize = pathLength;
        const char tail[2] = {0, 0};
        // Record layout: key mark, value count, path length, path bytes, two zero bytes; then one
        // entry per value.
        if (!Write(kKeyMark, sizeof kKeyMark) || !WriteWord(values) || !WriteWord(pathLength) ||
            !Write(path.data(), static_cast<DWORD>(path.size())) || !Write(tail, 2))
            return -1;

        for (DWORD index = 0; index < values; ++index) {
            // Both lengths are in-out: they start as the buffer sizes and come back as what was
            // read, with the name length excluding its terminator.
            DWORD nameLength = nameSize, dataLength = dataSize, type = 0;
            status = RegEnumValueA(key, index, name_.data(), &nameLength, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data_.data()), &dataLength);
            const unsigned char flag = status == ERROR_SUCCESS ? 1 : 0;
            // A value missing from the file would come back as lost, so an
            // export that cannot read one fails.
            if (!Write(&flag, 1) || !flag) return -1;
            // The name is written with its terminator, so the stored name length is one more than
            // the length the enumeration returned.
            if (!WriteWord(type) || !WriteWord(nameLength + 1) || !Write(name_.data(), nameLength + 1) ||
                !WriteWord(dataLength) || !Write(data_.data(), dataLength))
                return -1;
        }

        // Subkeys that fail to enumerate or open are skipped; the loop ends only on
        // ERROR_NO_MORE_ITEMS.
        for (DWORD index = 0;; ++index) {
            char subkey[256];
            DWORD length = sizeof subkey;
            status = RegEnumKeyExA(key, index, subkey, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) continue;
            HKEY child = nullptr;
            if (RegOpenKeyExA(key, subkey, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
            // The shared path is extended for the child and cut back afterwards, so one string
            // serves the whole walk.
            const size_t kept = path.size();
            path += '\\';
            path += subkey;
            const long result = WriteKey(child, path);
            path.resize(kept);
            RegCloseKey(child);
            // The first error from a subtree ends the export of every key above it.
            if (result != 0) return result;
        }
        return 0;
    }

    // Starting sizes, written into the placeholder header; Grow raises them and the second header
    // records the final values.
    DWORD pathSize = 4096, nameSize = 1024, dataSize = 4096;

private:
    // The size only ever rises; the buffer is reallocated when it is smaller than that size, and
    // allocation failure answers false.
    static bool Grow(std::vector<char>& buffer, DWORD& size, DWORD needed) {
        if (needed > size) size = needed;
        if (buffer.size() >= size) return true;
        try {
            buffer.assign(size, 0);
        } catch (...) {
            return false;
        }
        return true;
    }

    HANDLE file_;
    std::vector<char> name_, data_;
};

// Zero bytes succeed without a read; end of file or a short read counts as failure.
bool ReadExactly(HANDLE file, void* bytes, DWORD size) {
    DWORD got = 0;
    return size == 0 || (ReadFile(file, bytes, size, &got, nullptr) && got == size);
}

bool ReadWord(HANDLE file, DWORD* value) {
    unsigned char bytes[4];
    if (!ReadExactly(file, bytes, 4)) return false;
    *value = GetWord(bytes);
    return true;
}

// Reads a length and that many bytes into the buffer (one byte larger than
// the limit, so that a terminator can always follow what was read).
bool ReadCounted(HANDLE file, std::vector<char>& buffer, DWORD limit, DWORD* length) {
    // A length above the limit fails before any read. Since the buffer holds limit plus one bytes,
    // the terminator at buffer[length] stays inside it.
    if (!ReadWord(file, length) || *length > limit) return false;
    if (!ReadExactly(file, buffer.data(), *length)) return false;
    buffer[*length] = '\0';
    return true;
}

// Closes the file on every return path of its scope.
struct FileCloser {
    HANDLE file;
    ~FileCloser() { CloseHandle(file); }
};

}  // namespace

// The comparison ignores case, so "hkey_current_user\Software" gives HKEY_CURRENT_USER with offset
// 18. A root name followed by anything but a backslash or the end, as in "HKEY_USERSX", matches no
// root.
HKEY RegistryRootOfPath(const char* path, size_t* subkeyOffset) {
    if (!path) return nullptr;
    for (const Root& root : kRoots) {
        const size_t length = std::strlen(root.name);
        if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, static_cast<int>(length), root.name,
                           static_cast<int>(length)) != CSTR_EQUAL)
            continue;
        if (std::strlen(path) < length) continue;
        // A bare root name: the offset points at the terminator, meaning no subkey.
        if (path[length] == '\0') {
            if (subkeyOffset) *subkeyOffset = length;
            return root.key;
        }
        if (path[length] == '\\') {
            if (subkeyOffset) *subkeyOffset = length + 1;
            return root.key;
        }
    }
    return nullptr;
}

long ExportRegistryTree(const char* rootPath, const char* fileName) {
    // A missing or empty name or path answers ERROR_INVALID_NAME before anything is opened.
    if (!rootPath || !*rootPath || !fileName || !*fileName) return ERROR_INVALID_NAME;
    size_t offset = 0;
    HKEY root = RegistryRootOfPath(rootPath, &offset);
    if (!root) return ERROR_INVALID_NAME;
    HKEY key = root;
    // Only a subkey is opened; the predefined root handle is used as it is and never closed.
    if (rootPath[offset]) {
        LONG status = RegOpenKeyExA(root, rootPath + offset, 0, KEY_READ, &key);
        if (status != ERROR_SUCCESS) return status;
    }
    // An existing file is replaced.
    HANDLE file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (key != root) RegCloseKey(key);
        return -1;
    }
    long result = 0;
    {
        FileCloser closer{file};
        Writer writer(file);
        std::string path;
        try {
            path = rootPath;
        } catch (...) {
            result = ERROR_OUTOFMEMORY;
        }
        // The path as it stands names the key in the records below.
        while (result == 0 && !path.empty() && path.back() == '\\') path.pop_back();
        if (result == 0 && !writer.WriteHeader()) result = -1;
        if (result == 0) result = writer.WriteKey(key, path);
        // The header again, now with the sizes a reader needs.
        if (result == 0 && !writer.WriteHeader()) result = -1;
    }
    if (key != root) RegCloseKey(key);
    return result;
}

long ImportRegistryTree(const char* fileName) {
    // Nothing is opened for a missing or empty file name.
    if (!fileName || !*fileName) return ERROR_INVALID_PARAMETER;
    HANDLE file = CreateFileA(fileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    FileCloser closer{file};

    unsigned char header[kHeaderSize];
    char expected[kHeaderTextSize] = {};
    std::memcpy(expected, kHeaderText, sizeof kHeaderText);
    // A short file, other text or another version is rejected before any key changes.
    if (!ReadExactly(file, header, kHeaderSize) || std::memcmp(header, expected, kHeaderTextSize) != 0 ||
        GetWord(header + 100) != kVersion)
        return ERROR_FILE_CORRUPT;
    const DWORD pathSize = GetWord(header + 104), nameSize = GetWord(header + 108),
                dataSize = GetWord(header + 112);
    // Each size must lie between 1 and its kRegistryFile maximum, which bounds the memory taken
    // below.
    if (pathSize < 1 || pathSize > kRegistryFileMaxPath || nameSize < 1 || nameSize > kRegistryFileMaxName ||
        dataSize < 1 || dataSize > kRegistryFileMaxData)
        return ERROR_FILE_CORRUPT;
    std::vector<char> path, name, data;
    try {
        // One byte beyond each size leaves room for ReadCounted's terminator.
        path.assign(pathSize + 1, 0);
        name.assign(nameSize + 1, 0);
        data.assign(dataSize + 1, 0);
    } catch (...) {
        return ERROR_OUTOFMEMORY;
    }

    for (;;) {
        unsigned char head[9];
        DWORD got = 0;
        // End of file, including a partial head, ends the import with success.
        if (!ReadFile(file, head, sizeof head, &got, nullptr) || got < sizeof head) break;
        // Anything but a key record's head is passed over.
        if (std::memcmp(head, kKeyMark, sizeof kKeyMark) != 0) continue;
        const DWORD values = GetWord(head + 5);
        DWORD length = 0;
        if (!ReadCounted(file, path, pathSize, &length)) return -1;
        size_t offset = 0;
        // Keys whose path names no known root, or that cannot be created, get no values written.
        HKEY root = RegistryRootOfPath(path.data(), &offset);
        HKEY key = nullptr;
        if (!root || RegCreateKeyExA(root, path.data() + offset, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                     nullptr) != ERROR_SUCCESS)
            continue;
        long failure = 0;
        for (DWORD index = 0; index < values && failure == 0; ++index) {
            unsigned char flag = 0;
            if (!ReadExactly(file, &flag, 1)) {
                failure = -1;
                break;
            }
            // A flag other than 1 stands for a value that has no further fields in the file.
            if (flag != 1) continue;
            DWORD type = 0, nameLength = 0, dataLength = 0;
            if (!ReadWord(file, &type) || !ReadCounted(file, name, nameSize, &nameLength) ||
                !ReadCounted(file, data, dataSize, &dataLength)) {
                failure = -1;
                break;
            }
            RegSetValueExA(key, name.data(), 0, type, reinterpret_cast<const BYTE*>(data.data()), dataLength);
        }
        RegCloseKey(key);
        if (failure) return failure;
    }
    return 0;
}

// Subkeys are removed first, deepest first, and the key itself last.
long DeleteRegistryTree(HKEY parent, const char* subkey) {
    if (!subkey || !*subkey) return ERROR_BADKEY;
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(parent, subkey, 0, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) return status;
    if (IsRootKey(key)) return 0;
    long result = 0;
    for (;;) {
        char child[256];
        DWORD length = sizeof child;
        // Index 0 is read each time because deleting a child moves the next one into its place.
        status = RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // A subkey that stays would be found first again and again: its
        // error ends the work instead.
        result = status == ERROR_SUCCESS ? DeleteRegistryTree(key, child) : status;
        if (result != 0) break;
    }
    RegCloseKey(key);
    if (result == 0) result = RegDeleteKeyA(parent, subkey);
    return result;
}

// A null text is stored as the empty string; the stored size counts the terminator, so "abc"
// writes 4 bytes.
int SetRegistryKeyText(HKEY parent, const char* subkey, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    const char* value = text ? text : "";
    const LONG status = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                       static_cast<DWORD>(std::strlen(value) + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}
