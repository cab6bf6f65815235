/*
 * Finds the simulator configuration files and gives each a port name that survives later scans.
 * UpdateDeviceInfos asks for the folder, which sets off the one-time reading of both paths, takes
 * the file list from a scan cache shared by all objects of the class, and replaces
 * m_configurations. FindConfiguration searches only that list, so it finds nothing before the
 * first update, and a pointer it returned must not be used after the next one.
 */
#include "drivers/ports/IpcInfoHandling.h"

#include "core/log/Log.h"
#include "core/platform/FindFiles.h"
#include "core/platform/TimedScanCache.h"
#include "core/settings/SettingsKey.h"

#include <algorithm>
#include <string>

namespace
{
// For a host at /usr/bin/host this gives /usr/bin; an unknown host path gives an empty text.
CStdStr GetExecutableFolder()
{
    const CStdStr executable = GetHostFilePath();
    return executable.empty() ? CStdStr() : CStdStr(executable.substr(0, executable.rfind('/')));
}

// A text value of the settings key, without its terminating zeros; empty when there is none.
CStdStr ReadSetting(const CSettingsKey* key, const char* name)
{
    uint32_t type = 0;
    std::string data;
    if (key == nullptr || key->ReadValue(name, type, data) != CSettingsKey::EReadResult::Found ||
        type != CSettingsKey::kTypeString)
    {
        return CStdStr();
    }
    // Cuts at the first zero, so text behind an embedded zero is dropped as well.
    data.erase(std::find(data.begin(), data.end(), '\0'), data.end());
    return CStdStr(data);
}

// The last walk of a configuration folder, shared by the IPC interfaces of every protocol stack:
// a walk opens every folder down to the search depth.
CTimedScanCache<std::vector<CStdStr>>& LastConfigurationScan()
{
    static CTimedScanCache<std::vector<CStdStr>> scan(CIpcInfoHandling::kScanLifetime);
    return scan;
}

// The path must start with a slash and its last part must match exactly: /opt/PraxSimulator
// passes, /opt/PraxSimulator2 and a bare PraxSimulator do not. Whether the file exists is not
// checked here.
bool IsStartableSimulator(const CStdStr& path)
{
    const size_t slash = path.rfind('/');
    return !path.empty() && path[0] == '/' && slash != std::string::npos &&
           path.substr(slash + 1) == CIpcInfoHandling::kSimulatorFileName;
}
}

void CIpcInfoHandling::ReadFolders() const
{
    // The once flag lets the const getters fill the mutable paths, even when several threads ask
    // at the same time. Settings changed afterwards do not reach this object.
    std::call_once(m_foldersRead, [this] {
        const CStdStr executableFolder = GetExecutableFolder();
        m_configurationFolder = executableFolder + "/..";
        m_simulatorPath = executableFolder + "/Simulator/" + kSimulatorFileName;
        const std::unique_ptr<CSettingsKey> key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSettingsKey, false);
        if (const CStdStr folder = ReadSetting(key.get(), "ConfigurationFolder"); !folder.empty())
        {
            m_configurationFolder = folder;
        }
        if (const CStdStr simulator = ReadSetting(key.get(), "SimulatorPath"); !simulator.empty())
        {
            m_simulatorPath = simulator;
        }
        // Checked after the setting has replaced the default, so a refused setting leaves the path
        // empty and does not bring the default back.
        if (!IsStartableSimulator(m_simulatorPath))
        {
            m_simulatorPath.clear();
        }
    });
}

const CStdStr& CIpcInfoHandling::GetConfigurationFolder() const
{
    ReadFolders();
    return m_configurationFolder;
}

const CStdStr& CIpcInfoHandling::GetSimulatorPath() const
{
    ReadFolders();
    return m_simulatorPath;
}

bool CIpcInfoHandling::UpdateDeviceInfos()
{
    const CStdStr& folder = GetConfigurationFolder();
    const std::vector<CStdStr> files = LastConfigurationScan().Get(folder, [&folder] {
        std::vector<CStdStr> found;
        FindFilesToDepth(folder, "*.sim", kSearchDepth, found);
        return found;
    });
    std::vector<SIpcConfiguration> updated;
    for (const CStdStr& file : files)
    {
        // The full path identifies a file, so a moved or renamed one counts as new and loses its
        // port name.
        const auto known = std::find_if(m_configurations.begin(), m_configurations.end(),
                                        [&file](const SIpcConfiguration& entry) { return entry.filePath == file; });
        updated.push_back({known != m_configurations.end() ? known->portName : CStdStr(), file});
    }
    const auto isTaken = [&updated](const CStdStr& name) {
        return std::any_of(updated.begin(), updated.end(),
                           [&name](const SIpcConfiguration& entry) { return entry.portName.CompareNoCase(name.c_str()) == 0; });
    };
    // A second pass, because all kept names must be in the list before a free number is sought.
    // With IPC0 and IPC2 kept, the first new file gets IPC1 and the next IPC3, since isTaken also
    // sees the names given in this loop.
    for (SIpcConfiguration& entry : updated)
    {
        for (int number = 0; entry.portName.empty(); ++number)
        {
            const CStdStr candidate = "IPC" + std::to_string(number);
            if (!isTaken(candidate))
            {
                entry.portName = candidate;
            }
        }
    }
    m_configurations = std::move(updated);
    return !m_configurations.empty();
}

const SIpcConfiguration* CIpcInfoHandling::FindConfiguration(const CStdStr& portName) const
{
    const auto found = std::find_if(m_configurations.begin(), m_configurations.end(),
                                    [&portName](const SIpcConfiguration& entry) { return entry.portName == portName; });
    return found == m_configurations.end() ? nullptr : &*found;
}
