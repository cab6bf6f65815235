// Where the simulator's named pipe lives on Linux, for the simulator and for the library that
// connects to it: a Unix-domain stream socket in the folder "zelto-pipes-<uid>" of
// $XDG_RUNTIME_DIR (else of /tmp). The socket file is the pipe name without a leading "\\.\pipe\"
// (matched without case), each byte outside [A-Za-z0-9_.-] written as %XX, then ".sock"; an
// encoded name longer than 64 characters keeps its first 44 (never cutting an escape) and gets
// "~" and the 64-bit FNV-1a hash of the whole pipe name as 16 upper-case hexadecimal digits.
#pragma once

#include "core/text/StdStr.h"

#include <string>

// The socket path of a pipe name; false and the reason for an empty name or a path too long
// for a Unix socket address.
bool GetPipeSocketPath(const std::string& pipeName, CStdStr& path, CStdStr& error);
// The socket file name of a pipe name (no folder).
CStdStr GetPipeSocketFileName(const std::string& pipeName);
CStdStr GetPipeSocketFolder();
// Creates the folder with mode 0700 when it is missing; false when it cannot be made or is not
// the user's own real folder.
bool PreparePipeSocketFolder(CStdStr& error);
