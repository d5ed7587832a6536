// Starting outside programs: by a command line with one argument, or through
// the shell's file associations. Failures are shown to the user with the
// string table's texts, under the program or file that failed. With
// [SYSTEM] FORCE CD on, drive-qualified programs and folders name the CD's
// drive.
#pragma once
#include <windows.h>

// Runs the program with the argument (see ComposeProgramCommandLine). 1 when
// started; a failure is shown with the program as caption and answers 0, as
// does a missing program.
int RunProgramWithArgument(const char* program, const char* argument, int show, bool alwaysQuote = false);
// Opens the file with its registered application, in the folder given, or
// for a program (".exe") without one in the program's own folder; the
// started program's window comes to the front. Nonzero on success, a
// failure is shown.
int ShellOpenFile(HWND owner, const char* verb, const char* file, const char* parameters, const char* folder,
                  int show);
