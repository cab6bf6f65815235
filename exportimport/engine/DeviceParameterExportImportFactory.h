// CDeviceParameterExportImportFactory: the device level of the export and import factory; the
// product's factory derives from it.
#pragma once

#include "exportimport/engine/ParameterExportImportFactory.h"

class CDeviceParameterExportImportFactory : public CParameterExportImportFactory
{
};
