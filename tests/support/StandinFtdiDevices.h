// The device list of the stand-in bridge library (standins/README.md) for one test: a temporary
// folder with the list file, named by ZELTO_FTD2XX_DEVICES while the object lives, and the
// scripts and call records of its scripted devices.
#pragma once

#include "support/ScopedEnvironmentVariable.h"

#include <string>
#include <vector>

class CStandinFtdiDevices
{
public:
    CStandinFtdiDevices();
    ~CStandinFtdiDevices();
    CStandinFtdiDevices(const CStandinFtdiDevices&) = delete;
    CStandinFtdiDevices& operator=(const CStandinFtdiDevices&) = delete;

    // A device that the simulator's USB socket at the path plays; ids as "0403:6001".
    void AddSocketDevice(const std::string& serialNumber, unsigned locationId, const std::string& ids,
                         const std::string& socketPath);
    // A scripted device with the script's text (replacing an earlier script of the serial number,
    // and its record of calls).
    void AddScriptedDevice(const std::string& serialNumber, unsigned locationId, const std::string& ids,
                           const std::string& script);
    // Unplugs the device.
    void Remove(const std::string& serialNumber);
    // The calls on the scripted device since its script was given, one line each.
    std::vector<std::string> ReadCalls(const std::string& serialNumber) const;
    const std::string& GetFolder() const { return m_folder; }

private:
    struct SEntry
    {
        std::string serialNumber;
        std::string line;
    };

    void WriteList() const;
    std::string ScriptPath(const std::string& serialNumber) const;

    std::string m_folder;
    CScopedEnvironmentVariable m_variable;
    std::vector<SEntry> m_entries;
};
