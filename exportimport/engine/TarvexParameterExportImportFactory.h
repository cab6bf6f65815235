// CTarvexParameterExportImportFactory: the factory of the library's parameter exports. It knows
// the families "BREL" and "PRAX2" only: one DCF export (over a DCF template on "CANopen", else
// over the package's device description) and one DCF import; any other family gets no device
// and no jobs, so that the export refuses it.
#pragma once

#include "exportimport/engine/DeviceParameterExportImportFactory.h"

class CTarvexParameterExportImportFactory : public CDeviceParameterExportImportFactory
{
public:
    int CreateExportProcesses(CStdStr family, CStdStr protocolStack) override;
    int CreateImportProcesses(CStdStr family, CStdStr protocolStack) override;
    int CreateConversionProcesses(CStdStr family) override;
    int CreateFileTypes(CStdStr family) override;

protected:
    std::unique_ptr<CParameterDevice> MakeParameterDevice(const CStdStr& family) override;
};
