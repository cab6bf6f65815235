// CTarvexParameterExportImportManager: the manager the library's parameter exports build; its
// factory knows only the families the product downloads and uploads.
#pragma once

#include "exportimport/engine/DeviceParameterExportImportManager.h"

class CTarvexParameterExportImportManager : public CDeviceParameterExportImportManager
{
public:
    // Replaces the factory the base made while it was built by the product's factory.
    CTarvexParameterExportImportManager();

protected:
    std::unique_ptr<CParameterExportImportFactory> MakeFactory() override;
};
