/*
 * Readies the security library for a test: a profile folder, only the chosen cipher suites
 * offered, an optional test authority trusted, and the caches of sessions and accepted
 * certificates emptied. Start calls Stop first, so sessions can follow one another without a Stop
 * between; a false return leaves manager_ empty.
 */
#include "tests/support/SecureTestSession.h"

#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"
#include "security/SslConnection.h"
#include "tests/security/SecurityTestData.h"

namespace testing_support {

bool SecureTestSession::Start(const std::string& profileFolder, std::initializer_list<uint8_t> suites,
                              bool trustTestAuthority) {
    Stop();
    SetSecurityProfileDirectory(profileFolder.c_str());
    if (StartSecurityLibrary() != 1) return false;
    manager_ = SecurityManager::Acquire();
    if (!manager_) return false;
    CipherSuiteList& offered = manager_->preferences.activeSsl3Suites;
    // Emptied and refilled, so the offered list holds exactly the given suites, in the given
    // order.
    offered.Resize(0);
    for (uint8_t suite : suites) offered.Append(CipherSuiteItem(0, suite));
    if (trustTestAuthority) security_test::TrustTestAuthority(*manager_);
    ClearSslSessionCache();
    ClearAcceptedCertificates();
    return true;
}

void SecureTestSession::Stop() {
    SetSslUserInterface(nullptr);
    ClearSslSessionCache();
    ClearAcceptedCertificates();
    if (manager_) manager_->Release();
    manager_ = nullptr;
    // The next session reads its own profile's store.
    ReleaseSharedSecurityManager();
    SetSecurityProfileDirectory("");
}

}  // namespace testing_support
