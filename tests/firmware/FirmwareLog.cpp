// The settings store of the whole firmware test program lives in a temporary folder, whose log
// sends the lines of the package readers ("Firmware") to standard output, where the tests read why
// a package or a header was refused.
#include "support/StandardOutputLogSettings.h"

#include <gtest/gtest.h>

namespace
{
testing::Environment* const kSettingsRoot =
    testing::AddGlobalTestEnvironment(new CStandardOutputLogEnvironment("Firmware", "+Info, +Error, +Warning"));
}
