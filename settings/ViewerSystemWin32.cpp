/*
 * Implements the viewer system with the Windows helpers. Starting a program and opening a file
 * count as success when the helper returns nonzero.
 */
#include "settings/ViewerSystemWin32.h"

#include "core/ExternalPrograms.h"
#include "security/CertificateInstall.h"
#include "settings/ViewerDialogs.h"

bool Win32ViewerSystem::RunProgram(const std::string& program, const std::string& argument) {
    return RunProgramWithArgument(program.c_str(), argument.c_str(), SW_SHOWNORMAL) != 0;
}

bool Win32ViewerSystem::ShellOpen(const std::string& path) {
    return ShellOpenFile(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOW) != 0;
}

void Win32ViewerSystem::OpenUnknownTypeDialog(ViewerWindow window, const UrlHandle& url) {
    ::OpenUnknownTypeDialog(window, url);
}

// The window number is turned back into a pointer to own the dialogs; the install result is
// ignored.
void Win32ViewerSystem::InstallCertificate(ViewerWindow window, int mode, const std::string& path) {
    (void)InstallCertificateFile(reinterpret_cast<void*>(window), mode, path.c_str());
}
