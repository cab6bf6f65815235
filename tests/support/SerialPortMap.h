// The machine's serial port map in the settings store, where the serial route finds its ports:
// the tests list a simulator's pseudo-terminal there.
#pragma once

#include "core/settings/SettingsKey.h"

#include <string>

// Lists the port under the value name; false when the map cannot be written.
inline bool ListSerialPort(const std::string& valueName, const std::string& port)
{
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    return key != nullptr && key->WriteValue(valueName, CSettingsKey::kTypeString, port + '\0');
}
