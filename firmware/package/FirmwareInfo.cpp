/*
 * Gives access to a header record that the package reader fills directly through its public
 * members. The list getters share one copy helper, and the folder getter maps a device type and
 * variant to a subfolder below the record's folder path. Nothing here checks the values, so a
 * record that was not filled answers zeros and empty texts.
 */
#include "firmware/package/FirmwareInfo.h"

namespace
{
// Assignment replaces what the caller's list held, so lists of two records are not mixed.
void CopyList(const std::vector<CStdStr>& from, std::vector<CStdStr>* to)
{
    if (to != nullptr)
    {
        *to = from;
    }
}
}

CFirmwareInfo::CFirmwareInfo() = default;

CFirmwareInfo::~CFirmwareInfo() = default;

void CFirmwareInfo::SetVisum(const CStdStr& visum)
{
    m_visum = visum;
}

void CFirmwareInfo::SetMeaning(const CStdStr& meaning)
{
    m_meaning = meaning;
}

void CFirmwareInfo::SetSampleNumber(const CStdStr& sampleNumber)
{
    m_sampleNumber = sampleNumber;
}

void CFirmwareInfo::SetProductName(const CStdStr& productName)
{
    m_productName = productName;
}

uint16_t CFirmwareInfo::GetSoftwareVersion() const
{
    return m_version.m_softwareVersion;
}

uint16_t CFirmwareInfo::GetHardwareVersion() const
{
    return m_version.m_hardwareVersion;
}

uint16_t CFirmwareInfo::GetApplicationNumber() const
{
    return m_version.m_applicationNumber;
}

uint16_t CFirmwareInfo::GetApplicationVersion() const
{
    return m_version.m_applicationVersion;
}

const CStdStr& CFirmwareInfo::GetFilePath() const
{
    return m_filePath;
}

void CFirmwareInfo::GetBinaryFiles(std::vector<CStdStr>* list) const
{
    CopyList(m_binaryFiles, list);
}

void CFirmwareInfo::GetParameterFiles(std::vector<CStdStr>* list) const
{
    CopyList(m_parameterFiles, list);
}

void CFirmwareInfo::GetDocFiles(std::vector<CStdStr>* list) const
{
    CopyList(m_docFiles, list);
}

CStdStr CFirmwareInfo::GetFirmwareFolder(int deviceType, int variant) const
{
    static const struct
    {
        int deviceType;
        // -1: any variant.
        int variant;
        const char* subfolder;
    } kSubfolders[] = {{2, -1, "\\LumoFirmware1"}, {3, -1, "\\Lumo2Firmware1"}, {4, 2, "\\KoraFirmware1"},
                       {5, 3, "\\Kora2Firmware1"}};
    // The first matching row wins, so a row for any variant must stand below rows for single
    // variants of the same type. Type 4 with variant 1 matches no row and falls through to the
    // plain folder path.
    for (const auto& row : kSubfolders)
    {
        if (row.deviceType == deviceType && (row.variant == -1 || row.variant == variant))
        {
            // The subfolder brings its own backslash, so the folder path is expected without one
            // at its end.
            return m_folderPath + row.subfolder;
        }
    }
    return m_folderPath;
}
