#include "support/StandinFtdiDevices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace
{
constexpr const char* kDeviceListVariable = "ZELTO_FTD2XX_DEVICES";

std::string MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zelto-ftdi-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
} // namespace

// The variable's value is built from m_folder, so m_folder has to stay declared before m_variable.
// The empty list is written at once, so the named file is there before a device is added.
CStandinFtdiDevices::CStandinFtdiDevices()
    : m_folder(MakeFolder()),
      m_variable(kDeviceListVariable, m_folder + "/devices.txt")
{
    WriteList();
}

CStandinFtdiDevices::~CStandinFtdiDevices()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void CStandinFtdiDevices::AddSocketDevice(const std::string& serialNumber, unsigned locationId,
                                          const std::string& ids, const std::string& socketPath)
{
    // Dropping an earlier entry first keeps one line per serial number; the new one goes to the
    // end.
    Remove(serialNumber);
    // Serial number "A1", location 5, ids "0403:6001" and path "/tmp/s" give "A1 5 0403:6001
    // socket:/tmp/s".
    m_entries.push_back({serialNumber, serialNumber + " " + std::to_string(locationId) + " " + ids + " socket:" +
                                           socketPath});
    WriteList();
}

void CStandinFtdiDevices::AddScriptedDevice(const std::string& serialNumber, unsigned locationId,
                                            const std::string& ids, const std::string& script)
{
    Remove(serialNumber);
    const std::string path = ScriptPath(serialNumber);
    std::ofstream(path) << script;
    // The old record goes before the device is listed again, so ReadCalls does not mix in calls
    // made under an earlier script.
    std::remove((path + ".calls").c_str());
    m_entries.push_back({serialNumber, serialNumber + " " + std::to_string(locationId) + " " + ids + " script:" + path});
    WriteList();
}

void CStandinFtdiDevices::Remove(const std::string& serialNumber)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const SEntry& entry) { return entry.serialNumber == serialNumber; }),
                    m_entries.end());
    WriteList();
}

std::vector<std::string> CStandinFtdiDevices::ReadCalls(const std::string& serialNumber) const
{
    std::vector<std::string> calls;
    std::ifstream file(ScriptPath(serialNumber) + ".calls");
    std::string line;
    while (std::getline(file, line))
    {
        calls.push_back(line);
    }
    return calls;
}

void CStandinFtdiDevices::WriteList() const
{
    // Replaced whole, so that a reader never sees half a list.
    const std::string path = m_folder + "/devices.txt";
    {
        // The inner block closes the stream, which flushes it, before the rename puts the file in
        // place.
        std::ofstream file(path + ".new");
        for (const SEntry& entry : m_entries)
        {
            file << entry.line << "\n";
        }
    }
    std::rename((path + ".new").c_str(), path.c_str());
}

std::string CStandinFtdiDevices::ScriptPath(const std::string& serialNumber) const
{
    return m_folder + "/" + serialNumber + ".script";
}
