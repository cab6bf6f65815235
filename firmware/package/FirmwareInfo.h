// CFirmwareInfo: the header of one firmware folder of a package (its versions, date, texts and
// file lists) as the package reader fills it, with the package file's status and path and the
// folder's storage path. CFirmwareVersion holds the six version numbers of a header.
#pragma once

#include "core/platform/File.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

struct CFirmwareVersion
{
    uint16_t m_softwareVersion = 0;
    uint16_t m_hardwareVersion = 0;
    uint16_t m_applicationNumber = 0;
    uint16_t m_applicationVersion = 0;
    uint16_t m_baseVersion = 0;
    uint16_t m_minGuiCompatibilityVersion = 0;
};

class CFirmwareInfo
{
public:
    CFirmwareInfo();
    virtual ~CFirmwareInfo();

    void SetVisum(const CStdStr& visum);
    void SetMeaning(const CStdStr& meaning);
    void SetSampleNumber(const CStdStr& sampleNumber);
    void SetProductName(const CStdStr& productName);

    uint16_t GetSoftwareVersion() const;
    uint16_t GetHardwareVersion() const;
    uint16_t GetApplicationNumber() const;
    uint16_t GetApplicationVersion() const;
    // The package file path.
    const CStdStr& GetFilePath() const;
    // Clear the out list and copy the entries into it, in order; a null list is left alone.
    void GetBinaryFiles(std::vector<CStdStr>* list) const;
    void GetParameterFiles(std::vector<CStdStr>* list) const;
    void GetDocFiles(std::vector<CStdStr>* list) const;
    // The folder path, followed by the subfolder that device type and variant name (2: Lumo, 3:
    // Lumo2, 4 with variant 2: Kora, 5 with variant 3: Kora2); any other pair: the folder path.
    CStdStr GetFirmwareFolder(int deviceType, int variant) const;

    CFileStatus m_fileStatus;
    CStdStr m_filePath;
    CStdStr m_folderPath;
    CStdStr m_meaning;
    CStdStr m_productName;
    CStdStr m_sampleNumber;
    CStdStr m_visum;
    std::vector<CStdStr> m_binaryFiles;
    std::vector<CStdStr> m_docFiles;
    std::vector<CStdStr> m_parameterFiles;
    std::vector<CStdStr> m_variousFiles;
    // Seconds since 1970.
    int64_t m_date = 0;
    CFirmwareVersion m_version;
};
