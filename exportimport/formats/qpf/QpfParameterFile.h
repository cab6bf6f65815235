// CQpfParameterFile: the parameter file of the Kora family, read only: a header of fixed fields
// (tool version, node id, date, the device's four version words, author, description) followed
// by object records (index, sub-index, name, data type, access and value text), all in the
// archive's little-endian layout with its length-prefixed texts. Texts stored in 16-bit
// characters are read as UTF-8.
#pragma once

#include "exportimport/formats/CANopenParameterFile.h"

#include <cstdint>
#include <memory>

class CArchive;

class CQpfParameterFile : public CCANopenParameterFile
{
public:
    // The header fields as read, in file order.
    struct SHeader
    {
        CStdStr toolVersion;
        uint8_t nodeId = 0;
        // "DD.MM.YYYY HH:MM".
        CStdStr date;
        // Read and kept; nothing uses the second text and the number.
        CStdStr secondText;
        uint32_t number = 0;
        uint16_t softwareVersion = 0;
        uint16_t hardwareVersion = 0;
        uint16_t applicationNumber = 0;
        uint16_t applicationVersion = 0;
        CStdStr author;
        CStdStr description;
    };

    CQpfParameterFile();
    ~CQpfParameterFile() override;

    void AddClassTag() override;
    // Reads the header, then records until the end of the file or a stop (which keeps the records
    // read and succeeds). Data that ends inside a field is the file error "Failed Loading Binary
    // Format"; a record whose value does not parse by its data type is the object error "Failed
    // Reading Parameter" (reading the file) and is left out.
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // Description, then (while the job runs) creation and modification from the date, by the
    // author; 0 when the date does not convert.
    int ReadFileInfo(CParameterProcessBase* process, CFileInfo& info, const std::atomic<int>* runFlag) override;
    int ReadToolInfos(CParameterProcessBase* process, CToolInfos& infos, const std::atomic<int>* runFlag) override;
    int ReadDeviceCommissioning(CParameterProcessBase* process, CDeviceCommissioning& commissioning,
                                const std::atomic<int>* runFlag) override;
    // Replaces the dictionary's entries by copies of the records in file order; 0 before a load
    // or when stopped.
    int ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary& dictionary,
                             const std::atomic<int>* runFlag) override;

    const SHeader& GetHeader() const { return m_header; }

private:
    void ReadHeader(CArchive& archive);
    // One record into the entry; false when its value does not parse.
    static bool ReadRecord(CArchive& archive, CObjectEntry& entry);

    SHeader m_header;
    std::unique_ptr<CObjectDictionary> m_objects;
};
