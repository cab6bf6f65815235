// Where the named pipe to the device simulator lives on Linux: a Unix-domain stream socket in the
// user's own folder "zelto-pipes-<uid>" of $XDG_RUNTIME_DIR (else of /tmp). The file name is the
// pipe name without its leading "\\.\pipe\" (matched without case), each byte outside
// [A-Za-z0-9_.-] written as %XX, then ".sock"; an encoded name longer than 64 characters keeps its
// first 44 (never cutting an escape), then "~" and the 64-bit FNV-1a hash of the whole pipe name
// as 16 upper-case hexadecimal digits. The simulator's documentation gives the same rule.
#pragma once

#include "core/text/StdStr.h"

// The socket path of a pipe name; false for a name that is empty after its prefix, and for a
// path that does not fit a socket address.
bool GetNamedPipeSocketPath(const CStdStr& pipeName, CStdStr* path);
