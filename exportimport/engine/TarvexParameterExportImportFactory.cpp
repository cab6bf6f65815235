/*
 * Fills the lists of exports, imports, conversions and file types for a family, and makes its
 * device. Each Create method clears its own list before it adds anything, so a repeated call
 * replaces the entries instead of doubling them. For an unknown family the lists stay empty and
 * the result is still 1; only MakeParameterDevice shows the refusal, by a null device.
 */
#include "exportimport/engine/TarvexParameterExportImportFactory.h"

#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/devices/Prax2ParameterDevice.h"
#include "exportimport/engine/jobs/DcfParameterExport.h"
#include "exportimport/engine/jobs/DcfParameterImport.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"

namespace
{
// The comparison ignores case, as in MakeParameterDevice, so "brel" and "BREL" are the same
// family. A new family has to be added in both places, or it gets jobs without a device or a
// device without jobs.
bool IsProductFamily(const CStdStr& family)
{
    return StringCompareNoCase(family.c_str(), "BREL") == 0 || StringCompareNoCase(family.c_str(), "PRAX2") == 0;
}
}

int CTarvexParameterExportImportFactory::CreateExportProcesses(CStdStr family, CStdStr protocolStack)
{
    ClearExportProcesses();
    if (IsProductFamily(family))
    {
        // Over "CANopen" the template is a DCF; the exports name no stack, so they start from the
        // package's device description.
        std::unique_ptr<CParameterFile> templateFile;
        // Only the template depends on the stack: "canopen" in any case gives a DCF template, any
        // other name the XDD one. The export job is the same for both.
        if (StringCompareNoCase(protocolStack.c_str(), "CANopen") == 0)
        {
            templateFile = std::make_unique<CDcfParameterFile>();
        }
        else
        {
            templateFile = std::make_unique<CXddParameterFile>(CXddParameterFile::kStandardConverter);
        }
        AddExportProcess(std::make_unique<CDcfParameterExport>(), std::move(templateFile));
    }
    return 1;
}

// The stack is left unnamed because the import is the same over every stack.
int CTarvexParameterExportImportFactory::CreateImportProcesses(CStdStr family, CStdStr)
{
    ClearImportProcesses();
    if (IsProductFamily(family))
    {
        AddImportProcess(std::make_unique<CDcfParameterImport>());
    }
    return 1;
}

// There are no conversions for any family, so clearing the list is the whole job.
int CTarvexParameterExportImportFactory::CreateConversionProcesses(CStdStr)
{
    ClearConversionProcesses();
    return 1;
}

int CTarvexParameterExportImportFactory::CreateFileTypes(CStdStr family)
{
    ClearFileTypes();
    if (IsProductFamily(family))
    {
        AddFileType(std::make_unique<CDcfParameterFile>());
    }
    return 1;
}

std::unique_ptr<CParameterDevice> CTarvexParameterExportImportFactory::MakeParameterDevice(const CStdStr& family)
{
    if (StringCompareNoCase(family.c_str(), "PRAX2") == 0)
    {
        return std::make_unique<CPrax2ParameterDevice>();
    }
    if (StringCompareNoCase(family.c_str(), "BREL") == 0)
    {
        return std::make_unique<CBrelParameterDevice>();
    }
    return nullptr;
}
