// CCommand_DCS_Kora2: the device commands of the Kora2 family, one definition with those of the
// Kora family.
#pragma once

#include "device/Command_DCS_Kora.h"
