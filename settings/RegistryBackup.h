// Saving a registry subtree to a file and writing it back, so that what the
// default-browser registration overwrites can be restored. The file is
// binary: a 116-byte header ("ZINTU-REGISTRY-FILE\nDO-NOT-EDIT\n\n", the
// version 1 and the three buffer sizes a reader needs), then one record per
// key, parents before their subkeys, each with its values.
//
// Results are the system's error codes (0 on success): 87 invalid
// parameter, 123 invalid name, 14 out of memory, 1392 corrupt file, 1010
// invalid key, -1 a failed file read or write; registry errors unchanged.
#pragma once
#include <windows.h>

// Largest buffer sizes a backup file's header may ask for; a header beyond
// them is taken as corrupt rather than trusted with the memory.
constexpr DWORD kRegistryFileMaxPath = 64 * 1024;
constexpr DWORD kRegistryFileMaxName = 64 * 1024;
constexpr DWORD kRegistryFileMaxData = 16 * 1024 * 1024;

// The key of a root name at the start of the path ("HKEY_CLASSES_ROOT" and
// the other five, followed by a backslash or the end), with the offset of
// the subkey path behind it; null for an unknown root.
HKEY RegistryRootOfPath(const char* path, size_t* subkeyOffset);

// Writes the key named by the full path (for example
// "HKEY_CLASSES_ROOT\.htm") with its values and subkeys to the file.
long ExportRegistryTree(const char* rootPath, const char* fileName);

// Creates the keys and sets the values a file of ExportRegistryTree holds.
// A corrupt header changes nothing; a file cut short keeps what was set.
long ImportRegistryTree(const char* fileName);

// Deletes the subkey of the parent with everything below it. A subkey that
// cannot be deleted ends the work with its error.
long DeleteRegistryTree(HKEY parent, const char* subkey);

// Creates (or opens) the subkey and sets its default value to the text:
// 1 on success, 0 on failure.
int SetRegistryKeyText(HKEY parent, const char* subkey, const char* text);
