/*
 * Stores the port's path under a value named after the process id, so that simulators running side
 * by side keep separate entries. The destructor deletes the value whose name Register kept.
 */
#include "simulator/SimPortRegistration.h"

#include "core/settings/SettingsKey.h"

#include <unistd.h>

namespace
{
constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
}

CSimPortRegistration::~CSimPortRegistration()
{
    if (m_valueName.empty())
    {
        return;
    }
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSerialCommKey, false);
    if (key != nullptr)
    {
        key->DeleteValue(m_valueName);
    }
}

bool CSimPortRegistration::Register(const std::string& portPath, CStdStr& error)
{
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSerialCommKey, true);
    const CStdStr valueName = CStdStr("\\Device\\PraxSimulator") + std::to_string(::getpid());
    if (key == nullptr || !key->WriteValue(valueName, CSettingsKey::kTypeString, portPath + '\0'))
    {
        error = CStdStr("cannot list the port in the settings store at ") + CSettingsKey::GetRootPath();
        return false;
    }
    // Kept after a successful write, so that a failed one leaves the destructor nothing to delete.
    m_valueName = valueName;
    return true;
}
