// The log lines of the package readers, under the level "Firmware".
#pragma once

#include "core/text/StdStr.h"

// Writes the line when the log passes its type (ELogMessageType) under "Firmware".
void LogPackageLine(int type, const CStdStr& text);
