// CJdcParameterImport: the import job that downloads a Prax device configuration file (Jdc) into
// a Prax device: the file's parameter values are converted to the device's firmware version, the
// safe-state handler prepares the download, the device's defaults are restored, the handler
// keeps the controller disabled, the values are written and stored.
#pragma once

#include "exportimport/engine/ParameterImport.h"

#include <memory>

class CJdcParameterFile;
struct SVersionRecord;

class CJdcParameterImport : public CParameterImport
{
public:
    CJdcParameterImport();
    ~CJdcParameterImport() override;

    void AddClassTag() override;
    // Nothing to prepare (1).
    int PrepareStart() override;
    // Keeps a Prax parameter device (not owned); any other device is refused (0).
    int SetParameterDevice(CParameterDevice* device) override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;
    // The device's restore, then its message.
    int RestoreDefaultParameters(int showMessages) override;

protected:
    int OnThreadStart() override;
    uint32_t Run() override;
    int OnThreadEnd() override;

private:
    bool Download();
    // Runs the chain of converters from the file's version to the device's over the values; no
    // chain leaves them as they are. A failure is the report's conversion error.
    bool ConvertToDeviceVersion(CParameterDictionary& dictionary, const SVersionRecord& fileVersion);

    CParameterDevice* m_device = nullptr;
    std::unique_ptr<CJdcParameterFile> m_file;
};
