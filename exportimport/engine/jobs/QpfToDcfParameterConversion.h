// CQpfToDcfParameterConversion: turns a Qpf file, which holds values only, into a whole DCF: the
// DCF template found for the Qpf's versions receives the values, the file information, the tool
// text and the connected device's communication settings, and is stored at the target path.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterConversion.h"

#include <memory>

class CDcfParameterFile;
class CQpfParameterFile;

class CQpfToDcfParameterConversion : public CCANopenParameterConversion
{
public:
    CQpfToDcfParameterConversion();
    ~CQpfToDcfParameterConversion() override;

    void AddClassTag() override;
    // Loads the Qpf file and fills the template file with the DCF template of its versions; 0
    // when the file does not load or no template fits.
    int PrepareStart() override;
    // The versions of the loaded Qpf file's header; 0 before a load.
    int GetDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion, uint16_t* applicationNumber,
                          uint16_t* applicationVersion) override;
    // Qpf, then DCF; 0 when a file object is missing.
    int GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension, CStdStr& targetDescription,
                     CStdStr& targetExtension) override;
    // The template is a DCF, the target's type.
    int GetTemplateFileType(CStdStr& description, CStdStr& extension) override;

protected:
    uint32_t Run() override;
    void RenewParameterFiles() override;

private:
    // The run's body: reads the Qpf and the template, writes and stores the DCF.
    int Convert();
    // The [DeviceComissioning] record from the connected device, each value while the run flag is
    // set; a value the device cannot tell stays 0 or empty.
    void FillDeviceCommissioning(CDeviceCommissioning& commissioning);
    bool IsRunning() const { return m_runFlag != 0; }

    std::unique_ptr<CQpfParameterFile> m_qpfFile;
    std::unique_ptr<CDcfParameterFile> m_dcfFile;
    bool m_qpfLoaded = false;
};
