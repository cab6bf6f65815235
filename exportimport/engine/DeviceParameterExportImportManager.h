// CDeviceParameterExportImportManager: the device level of the export and import manager; the
// product's manager derives from it.
#pragma once

#include "exportimport/engine/ParameterExportImportManager.h"

class CDeviceParameterExportImportManager : public CParameterExportImportManager
{
};
