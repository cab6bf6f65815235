// CDcfParameterExport: the export job that reads a CANopen device's values into a DCF file. The
// template is a DCF (updated in place and stored as the output) or a device description (XDD or
// ESI), from which a new DCF document is built section by section.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterExport.h"

#include <memory>

class CDcfParameterFile;

class CDcfParameterExport : public CCANopenParameterExport
{
public:
    CDcfParameterExport();
    ~CDcfParameterExport() override;

    void AddClassTag() override;
    // A fresh template memory file filled through the factory for the device's versions.
    int PrepareStart() override;
    // The device's version record through the wrapper; 0 without device or wrapper.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    // "Device Configuration File", "dcf".
    int GetFileType(CStdStr& description, CStdStr& extension) override;

protected:
    int OnThreadStart() override;
    uint32_t Run() override;
    int OnThreadEnd() override;

private:
    void CreateOutputFile();
    int ResetOutputFile();
    // The export between the loaded template and the stored file; its result.
    bool Export();
    // The closing message of the report's wording.
    void AddClosingMessage(bool success);

    std::unique_ptr<CDcfParameterFile> m_outputFile;
    // The DCF template while it stands in for the output file, else null.
    CCANopenParameterFile* m_standIn = nullptr;
};
