// CParameterExportImportFactory: what a device family's export, import and conversion jobs share
// through their factory: the template provider, the firmware package templates are read from,
// and the search for a job's template.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CApplicationAdjustment;
class CMemFile;

class CParameterExportImportFactory
{
public:
    CParameterExportImportFactory();
    CParameterExportImportFactory(const CParameterExportImportFactory&) = delete;
    CParameterExportImportFactory& operator=(const CParameterExportImportFactory&) = delete;
    virtual ~CParameterExportImportFactory();

    void SetApplicationAdjustment(CApplicationAdjustment* provider);
    void SetFirmwarePackagePath(CStdStr path);

    // Fills the file with a template for the device's versions: the provider's package templates
    // (XDD, DCF, XML, only with a package path), then its templates by version (XDD, DCF, XML);
    // the first that fills it ends the search. 0 when none does or there is no provider.
    int LoadTemplateFile(uint16_t softwareVersion, uint16_t hardwareVersion, uint16_t applicationNumber,
                         uint16_t applicationVersion, CMemFile* file);

private:
    CApplicationAdjustment* m_provider = nullptr;
    CStdStr m_firmwarePackagePath;
};
