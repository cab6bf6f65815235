// CQpfParameterImport: the import job that downloads a Qpf file into a CANopen device. A Qpf file
// holds values only; the objects come from the device's DCF template, which PrepareStart fetches,
// and the file's values become the template objects' values before the download.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterImport.h"

#include <memory>

class CObjectDictionary;
class CQpfParameterFile;
struct SVersionRecord;

class CQpfParameterImport : public CCANopenParameterImport
{
public:
    CQpfParameterImport();
    ~CQpfParameterImport() override;

    void AddClassTag() override;
    // The device's version record through the wrapper; 0 without device or wrapper.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;
    // The template is a DCF.
    int GetTemplateFileType(CStdStr& description, CStdStr& extension) override;

protected:
    uint32_t Run() override;

private:
    bool Download();
    // The file's values in the template's objects, read back into the dictionary with the
    // template's version record; false when a step fails. Values without an object in the
    // template are reported and counted in unwritten.
    bool MergeIntoTemplate(CObjectDictionary& dictionary, SVersionRecord& templateVersion, uint32_t& unwritten);

    std::unique_ptr<CQpfParameterFile> m_file;
};
