#include "security/SecureConnections.h"

#include "net/HttpsConnectionMaker.h"
#include "security/SecurityLibrary.h"
#include "security/SecurityManager.h"

void InstallSecureConnections() {
    SetHttpsConnectionMaker(&CreateHttpsConnection);
}

bool StopCertificateStore() {
    // The shared store was saved with each change; connections that still
    // count it keep it until they end.
    bool had = g_securityManager != nullptr || g_workingSecurityManager != nullptr;
    ReleaseSharedSecurityManager();
    return had;
}

void StopSecurityAtExit() {
    SaveRandomSeed();
    StopSecureSessions();
    StopCertificateStore();
    StopSecurityLibrary();
}

