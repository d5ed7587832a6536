// Making this copy of the program the handler of seven file types and six
// URL protocols in HKEY_CLASSES_ROOT, and undoing it. What each association
// replaces is first saved to a backup file in the program's folder
// ("UnInst\DfltBrws\32"), so that unticking it, or the uninstaller's start
// with "/U_n_i_n_s_t_a_l_l", brings back what was there before.
#pragma once
#include <windows.h>

#include <string>

struct AssociationRow {
    int kind;               // 0 file type, 1 protocol
    int control;            // its check box in the dialog
    const char* extension;  // file types: ".htm" and the like
    const char* keyName;    // the ProgID of a file type, the protocol's name
    const char* backupFile;
    bool registered;        // the association points at this program now
    bool wanted;            // the check box's state
};

constexpr int kAssociationRows = 13;

// The thirteen rows, in the dialog's order.
AssociationRow* AssociationRows();

// The program file that the associations name, and the folder of the backup
// files (the program's folder, or the user's folder of the settings when the
// program lies on a network drive).
std::string AssociatedProgramPath();
std::string AssociationBackupFolder();

// Fills registered and wanted of every row from the registry.
void ReadAssociations();
// Backs up and writes what the rows ask for.
void ApplyAssociations();
void BackUpOrRestoreAssociations(bool undo);
// The uninstaller's run: every association that points at this program goes
// back to what it was. 0 when each of them was restored (or none pointed
// here), 1 when one could not be.
int UndoDefaultBrowser();

// The modal dialog "Zintu as Default Browser": what it ended with.
INT_PTR ShowDefaultBrowserDialog(HWND owner);

// The default-browser command of the frame.
void RegisterDefaultBrowserCommand();
