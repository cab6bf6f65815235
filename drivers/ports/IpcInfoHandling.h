// CIpcInfoHandling: the IPC interface's list of simulator configurations, shared by the interface
// object and the named-pipe gateways. Each "*.sim" file of the configuration folder and its
// subfolders is one port, IPC0, IPC1, ...; a file keeps its name for as long as it stays there.
//
// The configuration folder is the folder above the host executable's folder (searched down to
// kSearchDepth levels of subfolders: for a host in /usr/bin that folder is /usr), the simulator
// <executable's folder>/Simulator/PraxSimulator. The machine side of the settings store may name
// others, in the key "SOFTWARE\Zelto\Tarvex\IPC": "ConfigurationFolder" (a folder) and
// "SimulatorPath" (an absolute path whose file name is PraxSimulator: nothing else is started).
// One walk of a folder serves the lists of every IPC interface for kScanLifetime.
#pragma once

#include "core/text/StdStr.h"
#include "interface/DeviceInfoHandlingBase.h"

#include <mutex>
#include <vector>

struct SIpcConfiguration
{
    CStdStr portName;
    CStdStr filePath;
};

class CIpcInfoHandling : public CDeviceInfoHandlingBase
{
public:
    static constexpr const char* kSettingsKey = "SOFTWARE\\Zelto\\Tarvex\\IPC";
    static constexpr const char* kSimulatorFileName = "PraxSimulator";
    static constexpr uint32_t kSearchDepth = 3;
    // How long one walk of a configuration folder serves every IPC interface, in milliseconds.
    static constexpr uint32_t kScanLifetime = 250;

    // The folders come from /proc/self/exe and the settings store when one of them is first
    // needed: an interface manager makes the handling of every kind, and most never use it.
    CIpcInfoHandling() = default;

    // Lists the files again: files still there keep their names, new ones get the lowest free
    // number; true when at least one file was found.
    bool UpdateDeviceInfos();
    // The configuration of that port name (exact case); none when there is none.
    const SIpcConfiguration* FindConfiguration(const CStdStr& portName) const;

    const std::vector<SIpcConfiguration>& GetConfigurations() const { return m_configurations; }
    const CStdStr& GetConfigurationFolder() const;
    // Empty when the settings name a program that may not be started.
    const CStdStr& GetSimulatorPath() const;

private:
    // Reads both folders, once.
    void ReadFolders() const;

    std::vector<SIpcConfiguration> m_configurations;
    mutable std::once_flag m_foldersRead;
    mutable CStdStr m_configurationFolder;
    mutable CStdStr m_simulatorPath;
};
