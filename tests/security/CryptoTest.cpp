// The crypto library under Wine: its version, and digests, ciphers and key
// derivation against the answers of the openssl command.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "security/BlockCipher.h"
#include "security/CryptoLibrary.h"
#include "security/MessageDigest.h"
#include "security/PublicKey.h"
#include "security/SecurityLibrary.h"
#include "tests/security/SecurityTestData.h"

using namespace security_test;

namespace {

// Every test starts the security library first, and a result other than 1 stops the test before
// any digest, cipher or key is touched.
class Crypto : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartSecurityLibrary(), 1); }
};

TEST_F(Crypto, LibraryReportsItsVersion) {
    HMODULE library = GetModuleHandleA("ZNCRY32.DLL");
    ASSERT_NE(library, nullptr);
    // The export is looked up by name in the module already loaded and called as a function taking
    // nothing and returning 32 bits; a null lookup fails the test instead of crashing on the call.
    auto version = reinterpret_cast<uint32_t (*)()>(GetProcAddress(library, "ZNCRY_DLL_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 0x3010000u);
    EXPECT_EQ(LoadCryptoLibrary(), 1);  // held already
}

TEST_F(Crypto, DigestsMatchTheCommandLine) {
    struct Case {
        int index;
        const char* input;
        const char* answer;
    } cases[] = {{kDigestMd5, "short", "md5.short"},
                 {kDigestSha1, "short", "sha1.short"},
                 {kDigestMd5, "big", "md5.big"},
                 {kDigestSha1, "big", "sha1.big"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        MessageDigest* digest = SecurityDigest(c.index);
        ASSERT_NE(digest, nullptr);
        // Only the "big" case uses BigInput(); every other case hashes the bytes of the "short"
        // answer file itself.
        std::vector<uint8_t> input = std::string(c.input) == "big" ? BigInput() : Answer("short");
        // More than 64 KB in one call hashes all of it.
        ByteVector out;
        DigestBytes(*digest, input.data(), static_cast<uint32_t>(input.size()), out);
        EXPECT_EQ(Bytes(out), Answer(c.answer));
        // In pieces, with Final in between: the running digest goes on.
        digest->Init();
        // The input is split at size/2, so an odd size of 101 would go in as 50 then 51 bytes; the
        // two Update calls cover every byte exactly once.
        size_t half = input.size() / 2;
        digest->Update(input.data(), static_cast<uint32_t>(half));
        // The buffer is 20 bytes, the larger of the MD5 (16) and SHA-1 (20) digest sizes. The
        // early result is discarded: the test only needs this Final to leave the running state
        // intact.
        uint8_t early[20];
        digest->Final(early);
        digest->Update(input.data() + half, static_cast<uint32_t>(input.size() - half));
        ByteVector again;
        FinalInto(*digest, again);
        EXPECT_EQ(Bytes(again), Answer(c.answer));
        // A second FinalInto with no Update in between must give the same bytes as the first.
        ByteVector twice;
        FinalInto(*digest, twice);
        EXPECT_TRUE(twice.Equals(again));
        EXPECT_EQ(digest->GetError(), 0);
    }
    // No null check is made here, since the loop above already asserted that both indices yield a
    // digest.
    EXPECT_EQ(SecurityDigest(kDigestMd5)->Kind(), kDigestMd5);
    EXPECT_EQ(SecurityDigest(kDigestSha1)->Size(), 20u);
}

TEST_F(Crypto, CloneCarriesTheRunningState) {
    MessageDigest* md5 = SecurityDigest(kDigestMd5);
    std::vector<uint8_t> input = Answer("short");
    md5->Init();
    md5->Update(input.data(), 10);
    // The slot is built from an MD5 that already has 10 bytes. The rest fed through Current() must
    // finish the same digest as one pass, so the slot continues that running state. Check(nullptr)
    // is 1 for a held digest. An empty slot answers with the shared null digest and gives 0.
    DigestSlot slot(md5);
    slot.Current().Update(input.data() + 10, static_cast<uint32_t>(input.size() - 10));
    ByteVector out;
    FinalInto(slot.Current(), out);
    EXPECT_EQ(Bytes(out), Answer("md5.short"));
    EXPECT_EQ(slot.Check(nullptr), 1);
    DigestSlot empty(nullptr);
    EXPECT_EQ(&empty.Current(), &SharedNullDigest());
    EXPECT_EQ(empty.Check(nullptr), 0);
}

TEST_F(Crypto, UpdateRepeatedFeedsInPiecesOf64) {
    // Recorder overrides only Update: it logs each length and returns data + length as the
    // position after the consumed bytes.
    struct Recorder : NullDigest {
        std::vector<uint32_t> calls;
        const uint8_t* Update(const uint8_t* data, uint32_t length) override {
            calls.push_back(length);
            return data + length;
        }
    } recorder;
    // 130 repeated bytes arrive as 64, 64, then the remaining 130 - 128 = 2. A length of 0 makes
    // no call at all.
    UpdateRepeated(recorder, 0x36, 130);
    EXPECT_EQ(recorder.calls, (std::vector<uint32_t>{64, 64, 2}));
    recorder.calls.clear();
    UpdateRepeated(recorder, 0x36, 0);
    EXPECT_TRUE(recorder.calls.empty());
}

// The pad flag is passed to the encrypt and decrypt helpers and is also added to the plaintext
// length when OutputSize is checked.
struct CipherCase {
    int index;
    const char* answer;
    const char* key;
    int pad;
};

// Decoded by FromHex, these give 16, 8 and 24 key bytes, matching the ciphers they are paired
// with; kIv decodes to 8 bytes.
const char kKey16[] = "000102030405060708090a0b0c0d0e0f";
const char kKey8[] = "0123456789abcdef";
const char kKey24[] = "0123456789abcdeffedcba987654321089abcdef01234567";
const char kIv[] = "f0e1d2c3b4a59687";

TEST_F(Crypto, CiphersMatchTheCommandLineAndDecryptBack) {
    const CipherCase cases[] = {{kCipherRc4, "rc4.short", kKey16, 0},
                                {kCipherRc2Cbc, "rc2.short", kKey16, 1},
                                {kCipherDesCbc, "des.short", kKey8, 1},
                                {kCipherDesEde3Cbc, "3des.short", kKey24, 1}};
    std::vector<uint8_t> plain = Answer("short");
    for (const CipherCase& c : cases) {
        SCOPED_TRACE(c.answer);
        BlockCipher* prototype = SecurityCipher(c.index);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->Kind(), c.index);
        // Each case uses a fresh object of the prototype's kind, so the prototype returned by
        // SecurityCipher is never given a key or IV.
        auto cipher = prototype->NewSameKind();
        cipher->SetKey(FromHex(c.key).data());
        if (cipher->IvLength()) cipher->SetIv(FromHex(kIv).data());
        ByteVector out;
        EncryptVector(*cipher, Vector(plain), out, c.pad);
        EXPECT_EQ(Bytes(out), Answer(c.answer));
        // With padding on, at least one byte is always added: the length plus 1 is rounded up to
        // the block size. RC4 takes pad 0, so its output equals its input length.
        EXPECT_EQ(out.Length(), cipher->OutputSize(static_cast<uint32_t>(plain.size()) + c.pad));

        // A separate object with the same key and IV does the decryption, because the encrypting
        // object's chaining state has moved past the IV.
        auto reverse = prototype->NewSameKind();
        reverse->SetKey(FromHex(c.key).data());
        if (reverse->IvLength()) reverse->SetIv(FromHex(kIv).data());
        ByteVector back;
        DecryptVector(*reverse, out, back, c.pad);
        EXPECT_EQ(Bytes(back), plain);
        // The OR is zero only if neither object reported an error.
        EXPECT_EQ(cipher->GetError() | reverse->GetError(), 0);
    }
}

TEST_F(Crypto, BlockSizesRoundAndPaddingIsChecked) {
    BlockCipher* des = SecurityCipher(kCipherDesCbc);
    // DES output rounds up to whole 8-byte blocks: 16 stays 16 and 17 becomes 24. RC4 output stays
    // at 17.
    EXPECT_EQ(des->OutputSize(16), 16u);
    EXPECT_EQ(des->OutputSize(17), 24u);
    EXPECT_EQ(SecurityCipher(kCipherRc4)->OutputSize(17), 17u);

    auto cipher = des->NewSameKind();
    cipher->SetKey(FromHex(kKey8).data());
    cipher->SetIv(FromHex(kIv).data());
    std::vector<uint8_t> plain = Answer("short");
    // At exactly 16 bytes, or two blocks, padding adds a whole third block (24 bytes) and no
    // padding adds nothing (16 bytes).
    plain.resize(16);
    ByteVector padded, unpadded;
    EncryptVector(*cipher, Vector(plain), padded, 1);
    EXPECT_EQ(padded.Length(), 24u);
    // The IV is set again because the previous encryption advanced the CBC chain. Without this,
    // the unpadded result would not match the first 16 bytes of des.nopad.
    cipher->SetIv(FromHex(kIv).data());
    EncryptVector(*cipher, Vector(plain), unpadded, 0);
    EXPECT_EQ(unpadded.Length(), 16u);
    std::vector<uint8_t> nopad = Answer("des.nopad");
    nopad.resize(16);
    EXPECT_EQ(Bytes(unpadded), nopad);

    // Decrypting with the padding check: a damaged last block is a failed
    // decryption, not garbage handed on.
    auto reverse = des->NewSameKind();
    reverse->SetKey(FromHex(kKey8).data());
    reverse->SetIv(FromHex(kIv).data());
    ByteVector back;
    // The last block of the unpadded text holds plaintext, not padding bytes, so the padding check
    // fails and the failure is recorded in Error().
    DecryptVector(*reverse, unpadded, back, 1);
    EXPECT_EQ(reverse->Error(), SecurityErrorCode(2, 21));
}

TEST_F(Crypto, DerivedKeysMatchTheCommandLine) {
    const std::vector<uint8_t> salt = FromHex("0102030405060708");
    const std::vector<uint8_t> password = {'s', 'e', 'c', 'r', 'e', 't'};
    struct Case {
        int index;
        const char* answer;
    } cases[] = {{kCipherDesEde3Cbc, "derive.des-ede3-cbc"}, {kCipherDesCbc, "derive.des-cbc"},
                 {kCipherRc4, "derive.rc4"}};
    std::vector<uint8_t> plain = Answer("short");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Encrypting under the derived key and IV gives what the command's
        // printed key and IV give.
        auto derived = SecurityCipher(c.index)->NewSameKind();
        // The key is derived with MD5 over the password and salt with a count of 1. Entries 0 and
        // 1 of the answer hold the key and IV printed by the command. Comparing the two
        // ciphertexts checks the derived key and IV together.
        derived->DeriveKey(kDigestMd5, Vector(password), Vector(salt), 1);
        auto given = SecurityCipher(c.index)->NewSameKind();
        given->SetKey(Answer(c.answer, 0).data());
        if (given->IvLength()) given->SetIv(Answer(c.answer, 1).data());
        ByteVector a, b;
        EncryptVector(*derived, Vector(plain), a, 1);
        EncryptVector(*given, Vector(plain), b, 1);
        EXPECT_TRUE(a.Equals(b));
        // A nonempty output ensures Equals is not passing on two empty vectors.
        EXPECT_GT(a.Length(), 0u);
        EXPECT_EQ(derived->GetError(), 0);
    }
}

TEST_F(Crypto, RsaKeysWorkInBlocks) {
    PublicKey key;
    ASSERT_EQ(key.DecodePublic(Vector(DataFile("rsa1024-public.der"))), 1);
    EXPECT_EQ(key.Kind(), kKeyRsa);
    EXPECT_EQ(key.KeyBits(), 1024u);
    // 1024 bits is 128 bytes; 117 leaves 11 bytes of each block for padding. 100 bytes fits one
    // block, giving 128; 118 needs two, giving 256. The 150 bytes below likewise go as 117 + 33.
    EXPECT_EQ(key.MaxInputBlock(), 117u);
    EXPECT_EQ(key.OutputSize(100), 128u);
    EXPECT_EQ(key.OutputSize(118), 256u);
    std::vector<uint8_t> secret(150, 0x42);
    ByteVector out;
    EncryptVector(key, Vector(secret), out);
    EXPECT_EQ(out.Length(), 256u);
    EXPECT_EQ(key.GetError(), 0);
    // A public key cannot take a signature it did not make.
    std::vector<uint8_t> bogus(128, 0x01);
    // A 128-byte block of 0x01 checked against 36 data bytes must return 0 and leave its code in
    // Error().
    EXPECT_EQ(key.VerifyRaw(secret.data(), 36, bogus.data(), 128), 0);
    EXPECT_EQ(key.Error(), SecurityErrorCode(2, 51));
}

TEST_F(Crypto, RandomBytesDifferAndHelloRandomsShareTheirTime) {
    uint8_t a[32], b[32];
    ASSERT_TRUE(MakeClientRandom(a));
    ASSERT_TRUE(MakeClientRandom(b));
    // Bytes 4 to 31 must differ between two calls; the first four bytes hold a big-endian time
    // value.
    EXPECT_NE(0, std::memcmp(a + 4, b + 4, 28));
    uint32_t ta = static_cast<uint32_t>(a[0] << 24 | a[1] << 16 | a[2] << 8 | a[3]);
    uint32_t tb = static_cast<uint32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    // The subtraction is unsigned, so tb may equal ta or be one more. A tb earlier than ta wraps
    // to a huge value and fails.
    EXPECT_LE(tb - ta, 1u);
}

}  // namespace
