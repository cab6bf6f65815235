// The settings key that holds an application's configuration (the log's "Log\Filter" and
// "Log\Output", the USB device cache): "Software\Zelto\" and the application name, the host's
// file name without folder and extension, a blank and the host's product version, trimmed. Tools
// that set up another program's configuration build the key from that program's name and version.
#pragma once

#include "core/text/StdStr.h"

CStdStr GetApplicationKeyTextOf(const CStdStr& hostFileName, const CStdStr& hostVersion);
