#include "exportimport/engine/ParameterExportImportFactory.h"

#include "firmware/ApplicationAdjustment.h"

namespace
{
using PackageTemplate = int (CApplicationAdjustment::*)(CStdStr, CMemFile*);
using VersionTemplate = int (CApplicationAdjustment::*)(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile*);

// The template kinds in the order of the search.
constexpr PackageTemplate kPackageTemplates[] = {&CApplicationAdjustment::GetXddTemplateFromPackage,
                                                 &CApplicationAdjustment::GetDcfTemplateFromPackage,
                                                 &CApplicationAdjustment::GetXmlTemplateFromPackage};
constexpr VersionTemplate kVersionTemplates[] = {&CApplicationAdjustment::GetXddTemplate,
                                                 &CApplicationAdjustment::GetDcfTemplate,
                                                 &CApplicationAdjustment::GetXmlTemplate};
}

CParameterExportImportFactory::CParameterExportImportFactory() = default;

CParameterExportImportFactory::~CParameterExportImportFactory() = default;

void CParameterExportImportFactory::SetApplicationAdjustment(CApplicationAdjustment* provider)
{
    m_provider = provider;
}

void CParameterExportImportFactory::SetFirmwarePackagePath(CStdStr path)
{
    m_firmwarePackagePath = std::move(path);
}

int CParameterExportImportFactory::LoadTemplateFile(uint16_t softwareVersion, uint16_t hardwareVersion,
                                                    uint16_t applicationNumber, uint16_t applicationVersion,
                                                    CMemFile* file)
{
    if (m_provider == nullptr)
    {
        return 0;
    }
    if (!m_firmwarePackagePath.empty())
    {
        for (const PackageTemplate fromPackage : kPackageTemplates)
        {
            if (const int result = (m_provider->*fromPackage)(m_firmwarePackagePath, file); result != 0)
            {
                return result;
            }
        }
    }
    for (const VersionTemplate byVersion : kVersionTemplates)
    {
        if (const int result =
                (m_provider->*byVersion)(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, file);
            result != 0)
        {
            return result;
        }
    }
    return 0;
}
