// The store's three files in a scratch profile folder, under Wine with the
// real crypto library.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/BuiltInRoots.h"
#include "security/SecureConnections.h"
#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"
#include "tests/security/SecurityTestData.h"
#include "tests/support/TestPaths.h"

using namespace security_test;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

// The empty-profile test relies on a file that has not been written yet reading back as no bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string text = ReadWholeFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes bytes exactly as given, so that tests can plant store files before a SecurityManager
// opens them.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// The default options file as an empty profile gets it.
const std::vector<uint8_t> kDefaultOptions = FromHex(
    "00000103" "0100" "0100" "0100"
    "00000010" "000e" "0005" "0004" "000a" "0009" "0008" "0003" "0006"
    "00000014" "0012" "010080" "0700c0" "030080" "060040" "020080" "040080");

// Each test gets its own scratch folder as the profile directory. The store files start absent
// unless a test writes them before constructing a SecurityManager.
class SecurityStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is set before the library starts, so the library and every manager in the
        // test use the scratch folder. Any start result other than 1 aborts the test.
        SetSecurityProfileDirectory(dir_.Path());
        ASSERT_EQ(StartSecurityLibrary(), 1);
    }
    // Clearing the directory keeps later code from reaching this test's scratch folder.
    void TearDown() override { SetSecurityProfileDirectory(""); }
    std::string File(const char* name) const { return dir_.File(name); }

    testing_support::ScratchDir dir_;
};

TEST_F(SecurityStore, EmptyProfileGetsTheDefaultFiles) {
    {
        // The inner scope destroys this manager before the next one is built, so the second
        // manager sees only what reached the disk.
        SecurityManager manager(true);
        EXPECT_EQ(manager.unavailable, 0u);
        EXPECT_EQ(manager.securityEnabled, 1u);
        // The options file is written during construction, even though nothing has been asked of
        // it yet.
        EXPECT_EQ(ReadBytes(File("znssl.dat")), kDefaultOptions);
        EXPECT_EQ(manager.preferences.activeSsl3Suites.Count(), 7u);
        // The personal file appears once the list is first needed.
        EXPECT_TRUE(ReadBytes(File("zncert.dat")).empty());
        // Asking for the first personal entry loads the personal list. With nothing stored it
        // returns null and writes an empty personal file, which the next line checks.
        EXPECT_EQ(manager.EntryAt(true, 0), nullptr);
        EXPECT_EQ(ReadBytes(File("zncert.dat")), FromHex("00000103" "00000000" "00000000" "00000000"));
    }
    // Read back as written.
    SecurityManager again(true);
    // The file written above now exists, so this manager reads it instead of creating it.
    EXPECT_EQ(again.optionsLoaded, 1u);
    EXPECT_EQ(again.preferences.savedSsl3Suites.Count(), 7u);
    EXPECT_EQ(again.preferences.activeSsl2Kinds.Count(), 6u);
    // The active order is the reverse of the table's.
    EXPECT_EQ(again.preferences.activeSsl3Suites.Item(0).Code(), 0x0005);
}

TEST_F(SecurityStore, OlderOptionsAreReadAndRewritten) {
    // Version 3.0, SSL v2 off, SSL v3 on: TLS 1.0 follows SSL v3.
    std::vector<uint8_t> old = FromHex("00000003" "0000" "0100" "0000" "00000004" "0002" "0004" "00000002" "0000");
    // The old file is planted before construction, so the manager reads it instead of writing the
    // default.
    WriteBytes(File("znssl.dat"), old);
    SecurityManager manager(true);
    EXPECT_EQ(manager.enableSsl2, 0u);
    EXPECT_EQ(manager.enableSsl3, 1u);
    EXPECT_EQ(manager.enableTls10, 1u);
    EXPECT_EQ(manager.askPasswordPolicy, 0u);
    // Reading an older file rewrites it, and only the leading four-byte version is compared with
    // the current one.
    std::vector<uint8_t> now = ReadBytes(File("znssl.dat"));
    ASSERT_GE(now.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + 4), FromHex("00000103"));
    // Unlike the empty profile, this upgrade leaves an empty personal file behind without any
    // entry being requested.
    EXPECT_EQ(ReadBytes(File("zncert.dat")), FromHex("00000103" "00000000" "00000000" "00000000"));
    // Asserting the count first means Item(0) is read only when exactly one suite is active.
    ASSERT_EQ(manager.preferences.activeSsl3Suites.Count(), 1u);
    EXPECT_EQ(manager.preferences.activeSsl3Suites.Item(0).Code(), 0x0004);
}

TEST_F(SecurityStore, DamagedFilesAreLeftAsTheyAre) {
    WriteBytes(File("znssl.dat"), kDefaultOptions);
    // A personal file cut inside its second entry.
    std::vector<uint8_t> personal = FromHex("00000103" "00000000" "00000000" "02000000"
                                            "0100" "00024142" "0000" "000000" "0000" "0000" "0000"
                                            "0100" "0002");
    WriteBytes(File("zncert.dat"), personal);
    // An unknown version of the options file is not replaced either.
    {
        SecurityManager manager(true);
        // The file ends inside the second entry, so index 1 is missing, while the entry parsed
        // before the cut is still served.
        EXPECT_EQ(manager.EntryAt(true, 1), nullptr);
        StoredCertificate* first = manager.EntryAt(true, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->displayName.Length(), 2u);
        // A cut file is not counted as loaded, and that is why Save leaves it untouched, as
        // checked after the scope.
        EXPECT_EQ(manager.personalLoaded, 0u);
        manager.Save();
    }
    // The manager is gone by now, so any write it made would already be on disk.
    EXPECT_EQ(ReadBytes(File("zncert.dat")), personal);

    std::vector<uint8_t> unknown = FromHex("00000104" "0100");
    WriteBytes(File("znssl.dat"), unknown);
    {
        SecurityManager manager(true);
        // An unknown version is not counted as loaded either, and Save must not replace the file.
        EXPECT_EQ(manager.optionsLoaded, 0u);
        manager.Save();
    }
    EXPECT_EQ(ReadBytes(File("znssl.dat")), unknown);
}

TEST_F(SecurityStore, OlderAuthoritiesGetThreeFlagsAndNamesFromTheirCertificates) {
    WriteBytes(File("znssl.dat"), kDefaultOptions);
    std::vector<uint8_t> root = DataFile("root.der");
    std::vector<uint8_t> file = FromHex("00000003" "01000000" "0100" "0000" "0000");
    // The certificate length goes in as three big-endian bytes ahead of the DER. For example, 1000
    // bytes gives 00 03 e8.
    uint32_t n = static_cast<uint32_t>(root.size());
    file.push_back(static_cast<uint8_t>(n >> 16));
    file.push_back(static_cast<uint8_t>(n >> 8));
    file.push_back(static_cast<uint8_t>(n));
    file.insert(file.end(), root.begin(), root.end());
    // The older layout stores the flag fields after the certificate bytes.
    std::vector<uint8_t> flags = FromHex("0100" "0000");
    file.insert(file.end(), flags.begin(), flags.end());
    WriteBytes(File("zncacert.dat"), file);
    {
        SecurityManager manager(true);
        StoredCertificate* entry = manager.EntryAt(false, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->allowConnections, 1u);
        EXPECT_EQ(entry->builtIn, 0u);
        // The name is compared as a C string, so it must end in a zero byte. The older file holds
        // no name, so it can only come from the certificate.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->displayName.Data())), "Zintu Test Root");
        EXPECT_EQ(manager.authoritiesLoaded, 1u);
        // Saving writes the current version, as the next lines check.
        manager.Save();
    }
    std::vector<uint8_t> rewritten = ReadBytes(File("zncacert.dat"));
    ASSERT_GT(rewritten.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(rewritten.begin(), rewritten.begin() + 4), FromHex("00000103"));
    // Read back with three flags: allow 1, warn 0, built-in 0; the built-in
    // roots were merged in after it.
    SecurityManager again(true);
    StoredCertificate* entry = again.EntryAt(false, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->allowConnections, 1u);
    EXPECT_EQ(entry->warnBeforeSending, 0u);
    EXPECT_EQ(entry->builtIn, 0u);
    // 13 is the one user root plus the 12 built-in roots counted in the next test.
    EXPECT_EQ(again.authorities.Count(), 13u);
}

// The authorities' built-in entries, in order.
std::vector<StoredCertificate*> BuiltIns(const SecurityManager& manager) {
    std::vector<StoredCertificate*> out;
    // The static_cast requires every node in authorities to be a StoredCertificate.
    for (ListNode* node = manager.authorities.First(); node; node = node->Next()) {
        auto* entry = static_cast<StoredCertificate*>(node);
        if (entry->builtIn) out.push_back(entry);
    }
    return out;
}

TEST_F(SecurityStore, ANewAuthoritiesListStartsWithTheBuiltInRoots) {
    {
        SecurityManager manager(true);
        // Loading a missing authorities file installs the built-in roots as the list's only
        // entries.
        manager.Load(kLoadAuthorities);
        std::vector<StoredCertificate*> roots = BuiltIns(manager);
        ASSERT_EQ(roots.size(), 12u);
        EXPECT_EQ(manager.authorities.Count(), 12u);
        for (StoredCertificate* root : roots) {
            EXPECT_EQ(root->allowConnections, 1u);
            EXPECT_EQ(root->warnBeforeSending, 0u);
            EXPECT_EQ(root->kind, uint32_t{kKeyRsa});
            // Every built-in root must parse, or the loop stops at that root.
            ASSERT_NE(root->Parsed(), nullptr);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(roots[0]->displayName.Data())), "ISRG Root X1");
    }
    // Written once, read back once: not installed a second time.
    SecurityManager again(true);
    // The saved list already holds the roots, so loading it keeps the count at 12 instead of
    // adding 12 more.
    again.Load(kLoadAuthorities);
    EXPECT_EQ(again.authorities.Count(), 12u);
    EXPECT_EQ(BuiltIns(again).size(), 12u);
}

TEST_F(SecurityStore, AnOlderFileHoldingABuiltInRootHasItMarkedNotAddedTwice) {
    WriteBytes(File("znssl.dat"), kDefaultOptions);
    // Version 3.0 with the first built-in root, allowed and warned about.
    const DerCertificate& first = kBuiltInRoots[0];
    std::vector<uint8_t> file = FromHex("00000003" "01000000" "0100" "0000" "0000");
    // Same three-byte big-endian length as in the older-authorities test, here taken from the
    // built-in table's own length field.
    file.push_back(static_cast<uint8_t>(first.length >> 16));
    file.push_back(static_cast<uint8_t>(first.length >> 8));
    file.push_back(static_cast<uint8_t>(first.length));
    file.insert(file.end(), first.data, first.data + first.length);
    std::vector<uint8_t> flags = FromHex("0100" "0100");
    file.insert(file.end(), flags.begin(), flags.end());
    WriteBytes(File("zncacert.dat"), file);
    SecurityManager manager(true);
    manager.Load(kLoadAuthorities);
    // 12 and not 13: the stored copy is recognised as the first built-in root and kept in place of
    // a second copy.
    EXPECT_EQ(manager.authorities.Count(), 12u);
    StoredCertificate* entry = manager.EntryAt(false, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->builtIn, 1u);
    // The user's own flags stay.
    EXPECT_EQ(entry->warnBeforeSending, 1u);
}

TEST_F(SecurityStore, AFailedSaveKeepsTheOldFile) {
    WriteBytes(File("znssl.dat"), kDefaultOptions);
    std::vector<uint8_t> personal = FromHex("00000103" "00000000" "00000000" "01000000"
                                            "0100" "00024142" "0000" "000000" "0000" "0000" "0000");
    WriteBytes(File("zncert.dat"), personal);
    SecurityManager manager(true);
    // Deleting the only entry makes the list in memory differ from the file, so Save has something
    // to write.
    ASSERT_TRUE(manager.DeleteEntry(true, 0));
    // The temporary file cannot be made: the old file stays whole.
    std::string blocker = File("zncert.dat.new");
    // A directory under the temporary file's name makes that file impossible to create, so the
    // save fails before zncert.dat is touched.
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
    manager.Save();
    EXPECT_EQ(ReadBytes(File("zncert.dat")), personal);
    // GetLastError is streamed only when the removal fails, to show why.
    ASSERT_TRUE(RemoveDirectoryA(blocker.c_str())) << GetLastError();
    manager.Save();
    // After a successful save the temporary name no longer exists, and zncert.dat holds the new,
    // empty list.
    EXPECT_EQ(GetFileAttributesA(blocker.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadBytes(File("zncert.dat")), FromHex("00000103" "00000000" "00000000" "00000000"));
}

// Appends to the end of the list, after whatever Load put there. The entry is returned so that
// tests can compare chain links by pointer.
StoredCertificate* AddAuthority(SecurityManager& manager, const std::string& file) {
    auto* entry = new StoredCertificate();
    std::vector<uint8_t> der = DataFile(file);
    entry->certificate.SetBytes(der.data(), static_cast<uint32_t>(der.size()));
    entry->AppendTo(manager.authorities);
    return entry;
}

TEST_F(SecurityStore, ClientChainsClimbToTheRootAndStopAtLoops) {
    WriteBytes(File("znssl.dat"), kDefaultOptions);
    SecurityManager manager(true);
    manager.Load(kLoadAuthorities);
    StoredCertificate* inter = AddAuthority(manager, "inter.der");
    StoredCertificate* root = AddAuthority(manager, "root.der");  // deleted below
    StoredCertificate personal;
    std::vector<uint8_t> leaf = DataFile("leaf.der");
    personal.certificate.SetBytes(leaf.data(), static_cast<uint32_t>(leaf.size()));
    ShortVectorList none;
    ClientChain chain;
    // The result 2 matches the two links found: the intermediate first, then the root.
    EXPECT_EQ(manager.BuildClientChain(chain, &personal, none), 2);
    EXPECT_EQ(chain.links, (std::vector<StoredCertificate*>{inter, root}));

    // Without the root the links end below it.
    manager.DeleteEntry(false, manager.authorities.Count() - 1);
    ClientChain partial;
    EXPECT_EQ(manager.BuildClientChain(partial, &personal, none), 1);
    EXPECT_EQ(partial.links, (std::vector<StoredCertificate*>{inter}));

    // Two authorities that issue each other: the climb ends all the same.
    AddAuthority(manager, "loop-a.der");
    AddAuthority(manager, "loop-b.der");
    StoredCertificate looped;
    std::vector<uint8_t> der = DataFile("looped.der");
    looped.certificate.SetBytes(der.data(), static_cast<uint32_t>(der.size()));
    ShortVectorList someCa;
    // A one-item list replaces the empty one used above.
    someCa.Resize(1);
    ClientChain bounded;
    // Here the result is 1 while at least two links are kept, so the return value is not the link
    // count in every case. The upper bound of 16 only checks that the climb ends.
    EXPECT_EQ(manager.BuildClientChain(bounded, &looped, someCa), 1);
    EXPECT_GE(bounded.links.size(), 2u);
    EXPECT_LE(bounded.links.size(), 16u);

    // A certificate no stored authority issued.
    StoredCertificate stranger;
    std::vector<uint8_t> rootDer = DataFile("root.der");
    stranger.certificate.SetBytes(rootDer.data(), static_cast<uint32_t>(rootDer.size()));
    ClientChain none2;
    // root.der's entry was deleted above, so no stored authority issued this certificate and no
    // link is found.
    EXPECT_EQ(manager.BuildClientChain(none2, &stranger, someCa), 0);
}

TEST_F(SecurityStore, FilterKeepsAvailableOrderReversed) {
    CipherSuiteList available, saved, active;
    for (uint8_t code : {1, 2, 3, 4}) available.Append(CipherSuiteItem(0, code));
    saved.Append(CipherSuiteItem(0, 4));
    saved.Append(CipherSuiteItem(0, 1));
    saved.Append(CipherSuiteItem(0, 9));  // not available: left out
    // Of the saved 4, 1 and 9, only 4 and 1 are in available. The result has two items with 4
    // first, and 9 is dropped.
    SecurityManager::FilterAvailable(active, available, saved, true);
    ASSERT_EQ(active.Count(), 2u);
    EXPECT_EQ(active.Item(0).Code(), 4);
    EXPECT_EQ(active.Item(1).Code(), 1);
}

}  // namespace

namespace {

// What the end of a run leaves: the generator's state in znrand.dat, which
// the next run's state replaces, and a store made afresh from its files.
TEST_F(SecurityStore, TheEndOfARunKeepsTheRandomStateAndStopsTheStore) {
    std::vector<std::string> seeds;
    for (int run = 0; run < 2; ++run) {
        // The library is started again on each run because StopSecurityAtExit leaves it stopped,
        // as checked below.
        ASSERT_EQ(StartSecurityLibrary(), 1);
        uint8_t bytes[16];
        // Drawing bytes makes sure the generator has been used before its state is saved.
        ASSERT_TRUE(GetRandomBytes(bytes, sizeof bytes));
        // StopSecurityAtExit works on this global and leaves it null.
        g_securityManager = new SecurityManager(true);
        StopSecurityAtExit();
        EXPECT_EQ(g_securityManager, nullptr);
        EXPECT_FALSE(SecurityLibraryStarted());
        // The state file is read only after the stop, once the run has ended.
        seeds.push_back(ReadWholeFile(File("znrand.dat")));
        EXPECT_FALSE(seeds.back().empty()) << "run " << run;
    }
    // Different contents show that the second run's state replaced the first's.
    EXPECT_NE(seeds[0], seeds[1]);
}

}  // namespace
