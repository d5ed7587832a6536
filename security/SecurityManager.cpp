/*
 * Keeps the user's SSL options and two certificate stores, personal certificates and authorities,
 * in three little-endian files under the profile directory, behind a reference-counted manager
 * shared by the whole process. Load starts the security library and lists the suites it offers,
 * reads the options file, and then reads whichever certificate files the mask asks for, each only
 * once. Save writes back just the parts that loaded completely, through a temporary file.
 * ReplaceSharedSecurityManager installs an edited working manager as the shared one, and
 * BuildClientChain follows issuer names through the authorities to gather a client certificate's
 * chain.
 */
#include "security/SecurityManager.h"

#include <cstdio>
#include <new>

#include "security/BuiltInRoots.h"
#include "security/SecurityLibrary.h"

// The shared pointer owns a reference; the working pointer is cleared when that manager is
// installed or destroyed.
SecurityManager* g_securityManager = nullptr;
SecurityManager* g_workingSecurityManager = nullptr;

void ReplaceSharedSecurityManager(SecurityManager* working) {
    // A null manager leaves the shared one in place.
    if (!working) return;
    if (working == g_workingSecurityManager) g_workingSecurityManager = nullptr;
    if (SecurityManager* old = g_securityManager; old && old != working) {
        // The remembered key moves over only when the new manager has none
        // of its own: after a password change the old one no longer opens
        // the keys. Connections still counting the old manager keep it (and
        // its key) until they end.
        if (old->askPasswordPolicy == 0 && working->askPasswordPolicy == 0 &&
            working->cachedKey.Length() == 0)
            working->cachedKey.Assign(old->cachedKey);
        // Drops only the shared pointer's reference; the old manager is deleted now only if no
        // connection still counts it.
        old->Release();
    }
    // The caller's reference becomes the shared pointer's own.
    g_securityManager = working;
    // Writes every part the new manager has loaded, so edits made on the working copy reach disk.
    working->Save();
}

void ReleaseSharedSecurityManager() {
    if (SecurityManager* shared = g_securityManager) {
        // Cleared before Release so the destructor and any later Shared() see no manager, and
        // Shared() will build a fresh one.
        g_securityManager = nullptr;
        shared->Release();
    }
}

static const char kOptionsFile[] = "znssl.dat";
static const char kPersonalFile[] = "zncert.dat";
static const char kAuthoritiesFile[] = "zncacert.dat";
// Protocol switches for current-version files live under these ini keys rather than in the options
// file.
static const char kIniSsl2[] = "Enable SSL v2";
static const char kIniSsl3[] = "Enable SSL v3";
static const char kIniTls10[] = "Enable TLS v1.0";

// A personal certificate needs no more than this many authorities above it;
// the bound also ends a loop of authorities that issue each other.
static constexpr size_t kMaxChainLinks = 16;

// The files' own integers are little-endian, unlike everything on the wire.
static bool WriteLe(FILE* f, uint32_t value, unsigned width) {
    uint8_t bytes[4];
    // Writes the low width bytes, lowest first, e.g. 0x1234 with width 2 gives 34 12.
    for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return std::fwrite(bytes, 1, width, f) == width;
}

static bool ReadLe(FILE* f, uint32_t& value, unsigned width) {
    uint8_t bytes[4];
    if (std::fread(bytes, 1, width, f) != width) return false;
    value = 0;
    // Rebuilds from the highest byte down, so 34 12 reads back as 0x1234; width must be 1 to 4.
    for (unsigned i = width; i-- > 0;) value = value << 8 | bytes[i];
    return true;
}

// Any other version is rejected, so a file with an unknown layout is never parsed further.
static bool KnownVersion(uint32_t version) {
    return version == kSecurityFileVersion || version == kSecurityFileVersion30 ||
           version == kSecurityFileVersion30a;
}

// The parse is cached only on success; a failed parse is retried on the next call. The entry owns
// the returned object.
Certificate* StoredCertificate::Parsed() {
    if (parsed_) return parsed_.get();
    auto parsed = std::unique_ptr<Certificate>(new (std::nothrow) Certificate());
    if (!parsed) return nullptr;
    parsed->LoadSingle(certificate);
    // Only a blob holding exactly one certificate counts.
    if (parsed->GetError() || parsed->Count() != 1) return nullptr;
    parsed_ = std::move(parsed);
    return parsed_.get();
}

SecurityManager::SecurityManager(bool loadNow) {
    preferencePointers_[0] = &preferences;
    preferencePointers_[1] = &preferences;
    // Mask 0 loads only the options, not either certificate file.
    if (loadNow) Load(0);
}

SecurityManager::~SecurityManager() {
    // Clears the globals so they never point at a deleted manager.
    if (g_securityManager == this) g_securityManager = nullptr;
    if (g_workingSecurityManager == this) g_workingSecurityManager = nullptr;
}

SecurityManager* SecurityManager::Shared() {
    // The shared pointer holds a reference of its own, so that the manager
    // and its remembered key outlive every connection that counts it.
    if (!g_securityManager) g_securityManager = new (std::nothrow) SecurityManager(true);
    return g_securityManager;
}

SecurityManager* SecurityManager::Acquire() {
    SecurityManager* shared = Shared();
    // The caller receives a reference of its own and must balance it with Release.
    if (shared) shared->AddRef();
    return shared;
}

void SecurityManager::Release() {
    // The object is gone after the last Release, so the pointer must not be used afterwards.
    if (--refCount_ == 0) delete this;
}

CipherPreferences* SecurityManager::PreferencesFor(const char*, int, int) {
    // The arguments are ignored; the first non-null pointer wins.
    return preferencePointers_[0] ? preferencePointers_[0] : preferencePointers_[1];
}

// Steps 1 and 2 of loading: start the library and learn what it offers.
bool SecurityManager::StartOptions() {
    preferences.compressionMethods.SetCount(1);
    // One compression method, 0, the null method.
    preferences.compressionMethods.At(0) = 0;
    // Cleared first so a failed start leaves security off with unavailable set.
    securityEnabled = 0;
    haveCertificateSupport = haveStoreCipher = 0;
    if (!StartSecurityLibrary()) {
        unavailable = 1;
        return false;
    }
    unavailable = 0;
    enableSsl3 = enableTls10 = 1;
    askPasswordPolicy = 1;
    haveCertificateSupport = 1;
    // Stored keys can be protected only when 3-DES is present.
    haveStoreCipher = SecurityCipher(kCipherDesEde3Cbc) ? 1 : 0;
    availableSuites.Clear();
    availableSsl3Suites.Resize(0);
    availableSsl2Kinds.Resize(0);
    // Walks the available suites in table order; SSL 3.0 suites keep the last two id bytes, SSL
    // 2.0 kinds all three, and each suite object passes to availableSuites.
    for (int n = 0;; ++n) {
        std::unique_ptr<CipherSuite> suite = GetCipherSuite(n);
        if (!suite) break;
        const uint8_t* id = suite->Row().id;
        if (suite->IsSsl3())
            availableSsl3Suites.Append(CipherSuiteItem(id[1], id[2]));
        else
            availableSsl2Kinds.Append(Ssl2CipherKindItem(id[0], id[1], id[2]));
        suite.release()->AppendTo(availableSuites);
    }
    return true;
}

// No options file: every suite of some strength, strongest (last) first.
void SecurityManager::DefaultOptions() {
    enableSsl2 = enableSsl3 = enableTls10 = securityEnabled = 1;
    preferences.savedSsl3Suites.Resize(0);
    preferences.savedSsl2Kinds.Resize(0);
    for (ListNode* node = availableSuites.Last(); node; node = node->Prev()) {
        auto* suite = static_cast<CipherSuite*>(node);
        // Null-cipher rows have key material 0 and are skipped, while export rows count as 5 and
        // stay, e.g. "40 bit C4" is kept and "0 bit Authentication Only" is not.
        if (suite->EffectiveKeyLength() < 5) continue;
        const uint8_t* id = suite->Row().id;
        if (suite->IsSsl3())
            preferences.savedSsl3Suites.Append(CipherSuiteItem(id[1], id[2]));
        else
            preferences.savedSsl2Kinds.Append(Ssl2CipherKindItem(id[0], id[1], id[2]));
    }
    // The saved lists come from the available suites, so they need no filtering before becoming
    // active.
    preferences.activeSsl3Suites.Copy(preferences.savedSsl3Suites);
    preferences.activeSsl2Kinds.Copy(preferences.savedSsl2Kinds);
    optionsLoaded = 1;
}

// A list kept in the file as a vector holding the list's own encoding.
static bool ReadListVector(FILE* file, DataItemArray& list) {
    ByteVector bytes;
    // The outer vector gives the exact byte count, and the inner list is decoded from it.
    if (!bytes.ReadFrom(file, nullptr)) return false;
    list.Resize(0);
    list.ClearError();
    uint32_t left = bytes.Length();
    list.Read(bytes.Data(), left);
    // Fails on leftover bytes or a partly decoded list; the list may then hold part of what was
    // read.
    return !list.GetError() && list.IsComplete() && left == 0;
}

static bool WriteListVector(FILE* file, const DataItemArray& list) {
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> encoded(list.EncodeToNewBuffer(size));
    if (!encoded) return false;
    ByteVector bytes;
    bytes.SetBytes(encoded.get(), size);
    if (bytes.GetError()) return false;
    bytes.WriteTo(file);
    // WriteTo reports nothing, so the stream's error flag decides.
    return std::ferror(file) == 0;
}

bool SecurityManager::ReadOptions(FILE* file, uint32_t& version) {
    // Layout: version (4), SSL 2.0 flag (2), SSL 3.0 flag (2), password policy (2), then the SSL
    // 3.0 suite list and the SSL 2.0 kind list, matching WriteOptions.
    if (!ReadLe(file, version, 4) || !KnownVersion(version)) return false;
    uint32_t ssl2 = 0, ssl3 = 0, policy = 1;
    if (!ReadLe(file, ssl2, 2) || !ReadLe(file, ssl3, 2)) {
        // A file that ends this early disables every protocol.
        enableSsl2 = enableSsl3 = enableTls10 = 0;
        return false;
    }
    // Current files take the switches from the ini keys, defaulting to on; older files use the
    // stored flags, with TLS 1.0 following SSL 3.0.
    if (version == kSecurityFileVersion) {
        enableSsl2 = ReadSecurityIniInt(kIniSsl2, 1) ? 1 : 0;
        enableSsl3 = ReadSecurityIniInt(kIniSsl3, 1) ? 1 : 0;
        enableTls10 = ReadSecurityIniInt(kIniTls10, 1) ? 1 : 0;
    } else {
        enableSsl2 = ssl2 ? 1 : 0;
        enableSsl3 = enableTls10 = ssl3 ? 1 : 0;
    }
    if (!ReadLe(file, policy, 2)) return false;
    // Kept as 16 bits, matching the width written.
    askPasswordPolicy = static_cast<uint16_t>(policy);
    return ReadListVector(file, preferences.savedSsl3Suites) && ReadListVector(file, preferences.savedSsl2Kinds);
}

void SecurityManager::LoadOptions() {
    std::string path = SecurityProfilePath(kOptionsFile);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // With no file, the defaults are set and written out at once.
        DefaultOptions();
        Save();
        return;
    }
    uint32_t version = 0;
    bool complete = ReadOptions(file, version);
    std::fclose(file);
    // Active lists are the saved suites that are still available, ordered from the last available
    // to the first; this runs even after a partial read, on whatever was read.
    FilterAvailable(preferences.activeSsl3Suites, availableSsl3Suites, preferences.savedSsl3Suites, true);
    FilterAvailable(preferences.activeSsl2Kinds, availableSsl2Kinds, preferences.savedSsl2Kinds, true);
    securityEnabled = enableSsl2 || enableSsl3 || enableTls10 ? 1 : 0;
    // With every protocol off, the security library is shut down.
    if (!securityEnabled) StopSecurityLibrary();
    // An unreadable, unknown or damaged file is kept as it is: it may be a
    // newer program's, and nothing read from it is trusted.
    optionsLoaded = complete ? 1 : 0;
    if (complete && version != kSecurityFileVersion) {
        // A complete older file triggers a load of both certificate stores and a rewrite of all
        // three files in the current layout; optionsLoaded is already set, so this Load does not
        // re-enter the options path.
        Load(kLoadPersonal | kLoadAuthorities);
        Save();
    }
}

void SecurityManager::Load(int mask) {
    // While the options have not loaded completely, every Load repeats the start and the read.
    if (!optionsLoaded) {
        if (!StartOptions()) return;
        LoadOptions();
    }
    // Without the crypto library no certificate file is read.
    if (unavailable) return;
    bool older = false;
    // Each store is read at most once; the flags stop later calls from rereading and appending
    // duplicates.
    if ((mask & kLoadPersonal) && !personalLoaded && LoadCertificates(true, older)) {
        personalLoaded = 1;
        fileVersion = kSecurityFileVersion;
    }
    if ((mask & kLoadAuthorities) && !authoritiesLoaded && LoadCertificates(false, older)) {
        authoritiesLoaded = 1;
    }
}

// Reads one entry; false when the file ends or holds nonsense inside it.
static bool ReadEntry(FILE* file, bool personal, uint32_t version, StoredCertificate& entry) {
    // Layout: kind (2), display name, subject key and certificate vectors; personal entries then
    // add key check, encrypted key and key id, and authorities add allow (2), warn (2) and, except
    // in version 30 files, built-in (2), which otherwise stays 0.
    uint32_t kind = 0;
    if (!ReadLe(file, kind, 2)) return false;
    entry.kind = static_cast<uint16_t>(kind);
    if (!entry.displayName.ReadFrom(file, nullptr) || !entry.subjectKey.ReadFrom(file, nullptr) ||
        !entry.certificate.ReadFrom(file, nullptr))
        return false;
    if (personal) {
        return entry.keyCheck.ReadFrom(file, nullptr) && entry.encryptedKey.ReadFrom(file, nullptr) &&
               entry.keyId.ReadFrom(file, nullptr);
    }
    uint32_t allow = 0, warn = 0, builtIn = 0;
    if (!ReadLe(file, allow, 2) || !ReadLe(file, warn, 2)) return false;
    if (version != kSecurityFileVersion30 && !ReadLe(file, builtIn, 2)) return false;
    entry.allowConnections = allow;
    entry.warnBeforeSending = warn;
    entry.builtIn = builtIn;
    return true;
}

bool SecurityManager::LoadCertificates(bool personal, bool& olderFile) {
    // The file header is version (4), then for personal files the password check and blob vectors,
    // then the entry count (4).
    std::string path = SecurityProfilePath(personal ? kPersonalFile : kAuthoritiesFile);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A new authorities list starts with the built-in roots.
        if (!personal) InstallBuiltInRoots(*this);
        (personal ? personalLoaded : authoritiesLoaded) = 1;
        Save();
        return true;
    }
    uint32_t version = 0, count = 0;
    bool complete = ReadLe(file, version, 4) && KnownVersion(version);
    if (complete && personal)
        complete = passwordCheck.ReadFrom(file, nullptr) && passwordBlob.ReadFrom(file, nullptr);
    if (complete) complete = ReadLe(file, count, 4);
    OwningNodeList& list = personal ? personalCertificates : authorities;
    // The count comes from the file: entries are read one by one and the
    // first that cannot be read ends the file.
    for (uint32_t i = 0; complete && i < count; ++i) {
        auto entry = std::unique_ptr<StoredCertificate>(new (std::nothrow) StoredCertificate());
        if (!entry || !ReadEntry(file, personal, version, *entry)) {
            complete = false;
            break;
        }
        // Older authority files get their display names recomputed from the parsed certificate's
        // name fields.
        if (!personal && version != kSecurityFileVersion) {
            if (Certificate* parsed = entry->Parsed()) CertificateDisplayName(parsed->NameFields(0, false), entry->displayName);
        }
        // Entries read before a failure stay in the list, but an incomplete file is not flagged as
        // loaded, so Save leaves it untouched.
        entry.release()->AppendTo(list);
    }
    std::fclose(file);
    // Once set, olderFile stays true across calls.
    olderFile = olderFile || (complete && version != kSecurityFileVersion);
    // A file of an older version knew no built-in roots: they are merged in.
    if (complete && !personal && version != kSecurityFileVersion) InstallBuiltInRoots(*this);
    return complete;
}

bool SecurityManager::WriteOptions(FILE* file) const {
    // TLS 1.0 has no field here; it is kept only under its ini key.
    return WriteLe(file, kSecurityFileVersion, 4) && WriteLe(file, enableSsl2, 2) && WriteLe(file, enableSsl3, 2) &&
           WriteLe(file, askPasswordPolicy, 2) && WriteListVector(file, preferences.savedSsl3Suites) &&
           WriteListVector(file, preferences.savedSsl2Kinds);
}

bool SecurityManager::WriteCertificates(FILE* file, bool personal) const {
    const OwningNodeList& list = personal ? personalCertificates : authorities;
    bool ok = WriteLe(file, kSecurityFileVersion, 4);
    if (personal) {
        // These writes report nothing; a failure shows up in the final ferror check.
        passwordCheck.WriteTo(file);
        passwordBlob.WriteTo(file);
    }
    ok = ok && WriteLe(file, list.Count(), 4);
    for (ListNode* node = list.First(); ok && node; node = node->Next()) {
        auto* entry = static_cast<StoredCertificate*>(node);
        // Written only while ok holds, since the loop stops at the first failed integer.
        ok = WriteLe(file, entry->kind, 2);
        entry->displayName.WriteTo(file);
        entry->subjectKey.WriteTo(file);
        entry->certificate.WriteTo(file);
        if (personal) {
            entry->keyCheck.WriteTo(file);
            entry->encryptedKey.WriteTo(file);
            entry->keyId.WriteTo(file);
        } else {
            ok = ok && WriteLe(file, entry->allowConnections, 2) && WriteLe(file, entry->warnBeforeSending, 2) &&
                 WriteLe(file, entry->builtIn, 2);
        }
    }
    return ok && std::ferror(file) == 0;
}

// Writes into a temporary file and only then replaces the old one, so a
// failure part-way (a full disk) never costs the stored keys.
template <class Writer>
static void SaveFile(const char* name, Writer write) {
    // The temporary name is the target path plus ".new".
    std::string path = SecurityProfilePath(name);
    std::string temporary = path + ".new";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return;
    bool ok = write(file);
    // fclose counts too, since buffered data may fail to reach disk only at close.
    ok = std::fclose(file) == 0 && ok;
    // On any failure the temporary is removed and the old file remains as it was.
    if (!ok || !ReplaceSecurityFile(temporary, path)) std::remove(temporary.c_str());
}

void SecurityManager::Save() {
    // Only parts that loaded completely are written, so an unread or damaged file is never
    // replaced by empty data.
    if (optionsLoaded) {
        SaveFile(kOptionsFile, [this](FILE* f) { return WriteOptions(f); });
        WriteSecurityIniInt(kIniSsl2, static_cast<int>(enableSsl2));
        WriteSecurityIniInt(kIniSsl3, static_cast<int>(enableSsl3));
        WriteSecurityIniInt(kIniTls10, static_cast<int>(enableTls10));
    }
    if (personalLoaded) SaveFile(kPersonalFile, [this](FILE* f) { return WriteCertificates(f, true); });
    if (authoritiesLoaded) SaveFile(kAuthoritiesFile, [this](FILE* f) { return WriteCertificates(f, false); });
}

StoredCertificate* SecurityManager::EntryAt(bool personal, uint32_t n) {
    // Loads the requested store first; n counts from 0 and null is returned past the end.
    Load(personal ? kLoadPersonal : kLoadAuthorities);
    ListNode* node = (personal ? personalCertificates : authorities).First();
    for (; node && n > 0; --n) node = node->Next();
    return static_cast<StoredCertificate*>(node);
}

bool SecurityManager::SetAuthorityFlags(bool personal, uint32_t n, bool allow, bool warn) {
    // Personal entries carry no such flags; changes here stay in memory until Save.
    if (personal) return false;
    StoredCertificate* entry = EntryAt(false, n);
    if (!entry) return false;
    entry->allowConnections = allow ? 1 : 0;
    entry->warnBeforeSending = warn ? 1 : 0;
    return true;
}

bool SecurityManager::DeleteEntry(bool personal, uint32_t n) {
    StoredCertificate* entry = EntryAt(personal, n);
    if (!entry) return false;
    // Unlinked from its list before deletion; the entry's cached parse goes with it.
    entry->Remove();
    delete entry;
    return true;
}

template <class List>
static void Filter(List& active, const List& available, const List& saved, bool reverse) {
    active.Resize(0);
    uint32_t count = available.Count();
    for (uint32_t k = 0; k < count; ++k) {
        const auto& item = available.Item(reverse ? count - 1 - k : k);
        if (saved.Contains(item)) active.Append(item);
    }
}

void SecurityManager::FilterAvailable(CipherSuiteList& active, const CipherSuiteList& available,
                                      const CipherSuiteList& saved, bool reverse) {
    Filter(active, available, saved, reverse);
}

void SecurityManager::FilterAvailable(Ssl2CipherKindList& active, const Ssl2CipherKindList& available,
                                      const Ssl2CipherKindList& saved, bool reverse) {
    Filter(active, available, saved, reverse);
}

int SecurityManager::BuildClientChain(ClientChain& chain, StoredCertificate* entry,
                                      const ShortVectorList& serverCaNames) {
    chain.entry = entry;
    chain.links.clear();
    // An entry with no certificate bytes gives 0 without raising an error.
    if (!entry || entry->certificate.Length() == 0) return 0;
    Certificate* current = entry->Parsed();
    if (!current) {
        chain.RaiseSecurityError(kErrorFatal, kCodeBadCertificate);
        return 0;
    }
    Load(kLoadAuthorities);
    bool found = false, root = false;
    // Each pass matches the current certificate's issuer name line against every authority's
    // subject name line, taking the first match, and then climbs to that authority.
    while (chain.links.size() < kMaxChainLinks) {
        StoredCertificate* issuer = nullptr;
        for (ListNode* node = authorities.First(); node && !issuer; node = node->Next()) {
            auto* candidate = static_cast<StoredCertificate*>(node);
            Certificate* parsed = candidate->Parsed();
            if (!parsed) continue;
            ByteVector issuerName, subjectName;
            current->NameLine(0, true, issuerName);
            parsed->NameLine(0, false, subjectName);
            // An empty issuer name never matches, so it ends the walk.
            if (issuerName.Length() && issuerName.Equals(subjectName)) issuer = candidate;
        }
        if (!issuer) break;
        found = true;
        Certificate* parsed = issuer->Parsed();
        if (!parsed) {
            chain.RaiseSecurityError(kErrorLibrary, kCodeOutOfMemory);
            return 0;
        }
        chain.links.push_back(issuer);
        if (parsed->IsSelfSigned(0)) {
            root = true;
            break;
        }
        current = parsed;
    }
    // The server's list is only checked for being empty: when it is empty a certificate with no
    // issuer found still yields 1; otherwise at least one issuer must have been found.
    if (serverCaNames.Count() == 0) found = true;
    if (!found) return 0;
    return root ? 2 : 1;
}

void CertificateDisplayName(const std::vector<std::string>& fields, ShortByteVector& out) {
    out.Resize(0);
    std::string name;
    // Fields are read as common name, organization, unit, locality; fewer than five fields give an
    // empty name. The order is common name, then unit with ", " and locality, then locality alone,
    // then organization, e.g. an empty common name with unit "Unit" and locality "Town" gives
    // "Unit, Town".
    if (fields.size() >= 5) {
        const std::string &cn = fields[0], &o = fields[1], &ou = fields[2], &l = fields[3];
        if (!cn.empty())
            name = cn;
        else if (!ou.empty())
            name = l.empty() ? ou : ou + ", " + l;
        else if (!l.empty())
            name = l;
        else
            name = o;
    }
    // The stored length includes the terminating zero byte, so an empty name is one zero byte.
    out.SetBytes(reinterpret_cast<const uint8_t*>(name.c_str()), static_cast<uint32_t>(name.size() + 1));
}
