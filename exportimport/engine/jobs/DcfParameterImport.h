// CDcfParameterImport: the import job that downloads a DCF file into a CANopen device: the file's
// objects are converted to the device's firmware version (when its comments name the version it
// was made for), checked by the device's safe-state handler, written, stored, and the device is
// restarted.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterImport.h"

#include <memory>

class CDcfParameterFile;

class CDcfParameterImport : public CCANopenParameterImport
{
public:
    CDcfParameterImport();
    ~CDcfParameterImport() override;

    void AddClassTag() override;
    // Nothing to prepare (1).
    int PrepareStart() override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;

protected:
    int OnThreadStart() override;
    uint32_t Run() override;
    int OnThreadEnd() override;

private:
    bool Download();
    // A remark in the report's current network.
    void AddRemark(const char* remark);

    std::unique_ptr<CDcfParameterFile> m_file;
};
