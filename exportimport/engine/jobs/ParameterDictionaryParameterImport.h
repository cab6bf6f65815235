// CParameterDictionaryParameterImport: the import job of the Soriv family that writes the values
// the host gave the job into the device, guided by the device description that PrepareStart
// fetches: only what the description holds as writable is written; then the device stores them.
#pragma once

#include "exportimport/engine/ParameterImport.h"
#include "parameters/model/ParameterDictionary.h"

#include <memory>

class CParameterDictionaryParameterFile;

class CParameterDictionaryParameterImport : public CParameterImport
{
public:
    CParameterDictionaryParameterImport();
    ~CParameterDictionaryParameterImport() override;

    void AddClassTag() override;
    // The device's version record through the wrapper; 0 without device or wrapper.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    // Keeps a Soriv parameter device (not owned); any other device is refused (0).
    int SetParameterDevice(CParameterDevice* device) override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;
    // Copies of the job's values out and in, and of the filter that selects what the description
    // gives.
    int GetParameterDictionary(CParameterDictionary& dictionary) override;
    int SetParameterFilter(const CParameterFilter& filter) override;
    int SetParameterDictionary(const CParameterDictionary& dictionary) override;

protected:
    uint32_t Run() override;

private:
    bool Download();

    CParameterDevice* m_device = nullptr;
    std::unique_ptr<CParameterDictionaryParameterFile> m_file;
    CParameterDictionary m_dictionary;
    CParameterFilter m_filter;
};
