/*
 * Shared helpers for the security tests. They load fixtures as hex or as files, and they convert
 * to and from ByteVector. They also plant entries in a store: a trusted authority, or a client
 * certificate whose key is sealed under a password. FailingGenerator swaps the crypto library's
 * function table for a copy whose random-bytes slot counts calls and fails once a budget runs out,
 * and puts the saved table back when it is destroyed. The budget and the counter live in
 * file-level globals, so a second live FailingGenerator would reset and share them.
 */
#include "tests/security/SecurityTestData.h"

#include <algorithm>
#include <sstream>

#include "security/CryptoLibrary.h"
#include "security/PasswordSeal.h"
#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"
#include "tests/support/TestPaths.h"

namespace security_test {

namespace {

using RandomBytesFunction = int (*)(uint8_t*, int);
// The library's own random-bytes function, taken from the copied table so that calls within the
// budget still give real output.
RandomBytesFunction g_realRandomBytes = nullptr;
// Successful calls left. Each call within the budget decrements it, and at zero or below every
// call fails.
int g_randomAllowed = 0;
// Counts every call, failed ones included, and is reset to zero by each FailingGenerator
// constructor.
int g_randomRequests = 0;

// A failed call returns 0 without touching out. With a budget of 2, calls one and two reach the
// real function and every later call returns 0, while the counter keeps rising.
int CountedRandomBytes(uint8_t* out, int count) {
    ++g_randomRequests;
    if (g_randomAllowed <= 0) return 0;
    --g_randomAllowed;
    return g_realRandomBytes(out, count);
}

}  // namespace

// saved_ is read once before the library starts and again after, so it holds whatever table the
// started library installed.
FailingGenerator::FailingGenerator(int allowed) : saved_(crypto::Table()) {
    StartSecurityLibrary();
    saved_ = crypto::Table();
    // Every slot is copied, so all other crypto functions still reach the real library and only
    // the random slot changes behaviour.
    if (saved_) std::copy(saved_, saved_ + kCryptoSlotCount, slots_.begin());
    g_realRandomBytes = reinterpret_cast<RandomBytesFunction>(slots_[kSlotRandomBytes]);
    g_randomAllowed = allowed;
    g_randomRequests = 0;
    // The random slot is redirected only after the real function has been saved from the copy.
    // Reversing the order would make CountedRandomBytes call itself.
    slots_[kSlotRandomBytes] = reinterpret_cast<CryptoSlotFunction>(&CountedRandomBytes);
    crypto::SetTable(slots_.data());
}

// Puts back the table that was current at construction. The globals are left as they are.
FailingGenerator::~FailingGenerator() {
    crypto::SetTable(saved_);
}

int FailingGenerator::Requests() const {
    return g_randomRequests;
}

// Takes two characters at a time, and a trailing odd character is ignored: "abc" gives {0xab}, and
// an empty string gives no bytes. A pair that std::stoi cannot read as hex throws.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Built once, on the first call, from both answer files read one after the other. The first word
// of each line is the key and the remaining words are its fields. A name on two lines gets both
// sets of fields appended in order, and a blank line adds no entry because the map is only touched
// inside the field loop.
const std::map<std::string, std::vector<std::string>>& KnownAnswers() {
    static std::map<std::string, std::vector<std::string>> answers = [] {
        std::map<std::string, std::vector<std::string>> read;
        std::istringstream in(
            testing_support::ReadWholeFile(testing_support::SourcePath("tests/security/data/known-answers.txt")) +
            testing_support::ReadWholeFile(testing_support::SourcePath("tests/security/data/ssl-answers.txt")));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, field;
            words >> name;
            while (words >> field) read[name].push_back(field);
        }
        return read;
    }();
    return answers;
}

// A missing name or an out-of-range field gives an empty vector, the same result an empty field
// would give.
std::vector<uint8_t> Answer(const std::string& name, size_t field) {
    auto it = KnownAnswers().find(name);
    if (it == KnownAnswers().end() || field >= it->second.size()) return {};
    return FromHex(it->second[field]);
}

std::vector<uint8_t> DataFile(const std::string& name) {
    std::string text = testing_support::ReadWholeFile(testing_support::SourcePath("tests/security/data/" + name));
    return std::vector<uint8_t>(text.begin(), text.end());
}

ByteVector Vector(const std::vector<uint8_t>& bytes) {
    ByteVector v;
    v.SetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return v;
}

std::vector<uint8_t> Bytes(const ByteVector& vector) {
    return std::vector<uint8_t>(vector.Data(), vector.Data() + vector.Length());
}

// Values wrap modulo 256: byte 37 is 37*7+3 = 262, stored as 6.
std::vector<uint8_t> BigInput() {
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
    return big;
}

// Only allowConnections is set. The entry goes at the end of the authorities list, after whatever
// a load had already put there.
void TrustTestAuthority(SecurityManager& manager) {
    auto* entry = new StoredCertificate();
    std::vector<uint8_t> der = DataFile("https/ca.der");
    entry->certificate.SetBytes(der.data(), static_cast<uint32_t>(der.size()));
    entry->allowConnections = 1;
    entry->AppendTo(manager.authorities);
}

bool AddClientCertificate(SecurityManager& manager) {
    SecureByteVector password;
    password.SetBytes(reinterpret_cast<const uint8_t*>("client"), 6);
    // Changes the password from the empty one to "client". On failure nothing has been added to
    // the store yet.
    if (!manager.SetPassword(SecureByteVector(), password)) return false;
    std::unique_ptr<BlockCipher> context = manager.NewStoreContext();
    std::unique_ptr<DigestBase> sha = SecurityDigest(kDigestSha1)->NewSameKind();
    SecureByteVector master;
    // Opening the stored seal with the new password both checks it and recovers the master value
    // needed to seal the key below.
    if (!context || OpenWithPassword(manager.passwordBlob, manager.passwordCheck, password, kPasswordLabel,
                                     context.get(), *sha, master) != kSealOpened)
        return false;
    // cachedKey becomes the password followed by the master value. With askPasswordPolicy at 0 the
    // session keeps it, and it is the sealing key passed to SealWithPassword.
    manager.askPasswordPolicy = 0;
    manager.cachedKey.Concat(password, master);

    auto* entry = new StoredCertificate();
    std::vector<uint8_t> der = DataFile("https/client.der");
    entry->certificate.SetBytes(der.data(), static_cast<uint32_t>(der.size()));
    const char name[] = "Zintu Test Client";
    entry->displayName.SetBytes(reinterpret_cast<const uint8_t*>(name), sizeof name);
    SecureByteVector key;
    std::vector<uint8_t> keyDer = DataFile("https/client-key.der");
    key.SetBytes(keyDer.data(), static_cast<uint32_t>(keyDer.size()));
    // The private key is sealed under cachedKey with the private-key label, filling the entry's
    // encryptedKey and keyCheck.
    SealWithPassword(key, manager.cachedKey, kPrivateKeyLabel, *context, *sha, entry->encryptedKey, entry->keyCheck);
    entry->AppendTo(manager.personalCertificates);

    auto* authority = new StoredCertificate();
    std::vector<uint8_t> ca = DataFile("https/client-ca.der");
    authority->certificate.SetBytes(ca.data(), static_cast<uint32_t>(ca.size()));
    authority->allowConnections = 1;
    authority->AppendTo(manager.authorities);
    // Both entries are already appended when this returns false, so a false result still leaves
    // them in the store.
    return entry->encryptedKey.Length() != 0 && !der.empty() && !ca.empty();
}

}  // namespace security_test
