// The family tables of the general factory: which device, jobs, templates and file types each
// family name gets. Names are compared without case, first match wins, and a name no row lists
// gets the last row: a plain CANopen device with the DCF jobs.
#include "exportimport/engine/ParameterExportImportFactory.h"

#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/devices/Kora2ParameterDevice.h"
#include "exportimport/engine/devices/Kora3ParameterDevice.h"
#include "exportimport/engine/devices/Kora4ParameterDevice.h"
#include "exportimport/engine/devices/KoraParameterDevice.h"
#include "exportimport/engine/devices/Lumo2ParameterDevice.h"
#include "exportimport/engine/devices/LumoParameterDevice.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/devices/QuelParameterDevice.h"
#include "exportimport/engine/devices/SorivParameterDevice.h"
#include "exportimport/engine/devices/TorvParameterDevice.h"
#include "exportimport/engine/devices/VintoParameterDevice.h"
#include "exportimport/engine/jobs/DcfParameterExport.h"
#include "exportimport/engine/jobs/DcfParameterImport.h"
#include "exportimport/engine/jobs/DcfToXdcParameterConversion.h"
#include "exportimport/engine/jobs/JdcParameterImport.h"
#include "exportimport/engine/jobs/ParameterDictionaryParameterImport.h"
#include "exportimport/engine/jobs/QpfParameterImport.h"
#include "exportimport/engine/jobs/QpfToDcfParameterConversion.h"
#include "exportimport/engine/jobs/SrafParameterImport.h"
#include "exportimport/engine/jobs/SrcfParameterImport.h"
#include "exportimport/engine/jobs/XdcParameterImport.h"
#include "exportimport/engine/jobs/XdcToDcfParameterConversion.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/esi/EsiParameterFile.h"
#include "exportimport/formats/profile/JdcParameterExport.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterExport.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"
#include "exportimport/formats/profile/SrafParameterExport.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "exportimport/formats/profile/SrcfParameterExport.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"
#include "exportimport/formats/xdc/XdcParameterExport.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"

namespace
{
// The whole name has to agree, not just its start: "kora2 p" matches "KORA2 P", but "KORA2" does
// not. A family with a suffix therefore needs a row or branch of its own.
bool Is(const CStdStr& family, const char* name)
{
    return StringCompareNoCase(family.c_str(), name) == 0;
}

// Gives each device class a plain function of one common signature, so that the table below can
// hold its address. TDevice must derive from CParameterDevice and have a default constructor.
template <class TDevice>
std::unique_ptr<CParameterDevice> Make()
{
    return std::make_unique<TDevice>();
}

// Pairs a name with a function instead of a finished device, so nothing is constructed until a row
// is chosen and each request gets a new object.
struct SDeviceRow
{
    const char* family;
    std::unique_ptr<CParameterDevice> (*make)();
};

// The names are distinct and compared whole, so the order of the rows does not affect the result.
// A family added here gets only its device; its jobs and file types come from the branches of the
// four Create methods below, which compare the name again.
const SDeviceRow kDeviceRows[] = {
    {"KORA", Make<CKoraParameterDevice>},     {"KORA P", Make<CLumoParameterDevice>},
    {"KORA2", Make<CKora2ParameterDevice>},   {"KORA3", Make<CKora3ParameterDevice>},
    {"KORA4", Make<CKora4ParameterDevice>},   {"QUEL", Make<CQuelParameterDevice>},
    {"KORA2 P", Make<CLumo2ParameterDevice>}, {"PRAX", Make<CPraxParameterDevice>},
    {"SORIV", Make<CSorivParameterDevice>},   {"TORV", Make<CTorvParameterDevice>},
    {"VINTO", Make<CVintoParameterDevice>},
};
}

// Walks the table from the top and hands the caller ownership of a new device. The result is not
// null, even for an empty or unknown name.
std::unique_ptr<CParameterDevice> CParameterExportImportFactory::MakeParameterDevice(const CStdStr& family)
{
    for (const SDeviceRow& row : kDeviceRows)
    {
        if (Is(family, row.family))
        {
            return row.make();
        }
    }
    return std::make_unique<CCANopenParameterDevice>();
}

// Only the family decides; the second argument is left unnamed and has no effect. KORA, KORA P,
// KORA2, TORV and VINTO have no branch here and share the last one with unknown names.
int CParameterExportImportFactory::CreateExportProcesses(CStdStr family, CStdStr)
{
    // Emptying the list first lets the method run again for another family without keeping the
    // jobs of the one before.
    ClearExportProcesses();
    if (Is(family, "SORIV"))
    {
        AddExportProcess(std::make_unique<CParameterDictionaryParameterExport>());
        AddExportProcess(std::make_unique<CSrcfParameterExport>());
        AddExportProcess(std::make_unique<CSrafParameterExport>());
    }
    else if (Is(family, "PRAX"))
    {
        AddExportProcess(std::make_unique<CJdcParameterExport>());
    }
    else if (Is(family, "KORA2 P"))
    {
        // The second argument is the template file that goes with the job. The SORIV and PRAX jobs
        // above are added without one.
        AddExportProcess(std::make_unique<CXdcParameterExport>(), std::make_unique<CXdcParameterFile>());
    }
    else if (Is(family, "KORA3"))
    {
        // Both formats of this family start from an ESI template, and each job gets a template
        // object of its own because the unique_ptr passes ownership on.
        AddExportProcess(std::make_unique<CXdcParameterExport>(), std::make_unique<CEsiParameterFile>());
        AddExportProcess(std::make_unique<CDcfParameterExport>(), std::make_unique<CEsiParameterFile>());
    }
    else if (Is(family, "KORA4") || Is(family, "QUEL"))
    {
        // These two families write DCF like the default branch, but from an XDD template opened in
        // the kLegacyConverter mode.
        AddExportProcess(std::make_unique<CDcfParameterExport>(),
                         std::make_unique<CXddParameterFile>(CXddParameterFile::kLegacyConverter));
    }
    else
    {
        AddExportProcess(std::make_unique<CDcfParameterExport>(), std::make_unique<CDcfParameterFile>());
    }
    return 1;
}

// Follows the same branches as the export side, so a family can read back the formats it writes.
// Import jobs are added without a template.
int CParameterExportImportFactory::CreateImportProcesses(CStdStr family, CStdStr)
{
    ClearImportProcesses();
    if (Is(family, "SORIV"))
    {
        AddImportProcess(std::make_unique<CParameterDictionaryParameterImport>());
        AddImportProcess(std::make_unique<CSrcfParameterImport>());
        AddImportProcess(std::make_unique<CSrafParameterImport>());
    }
    else if (Is(family, "PRAX"))
    {
        AddImportProcess(std::make_unique<CJdcParameterImport>());
    }
    else if (Is(family, "KORA2 P"))
    {
        AddImportProcess(std::make_unique<CXdcParameterImport>());
    }
    else if (Is(family, "KORA3"))
    {
        AddImportProcess(std::make_unique<CXdcParameterImport>());
        AddImportProcess(std::make_unique<CDcfParameterImport>());
    }
    else if (Is(family, "KORA4") || Is(family, "QUEL"))
    {
        AddImportProcess(std::make_unique<CDcfParameterImport>());
    }
    else
    {
        // The default branch reads one format more than it writes: QPF can be imported, while its
        // only export job is DCF. KORA4 and QUEL have their own branch above because they get no
        // QPF import.
        AddImportProcess(std::make_unique<CDcfParameterImport>());
        AddImportProcess(std::make_unique<CQpfParameterImport>());
    }
    return 1;
}

// Builds the jobs that turn one file format into another.
int CParameterExportImportFactory::CreateConversionProcesses(CStdStr family)
{
    ClearConversionProcesses();
    if (Is(family, "SORIV"))
    {
        // An empty list is a valid outcome for this family. The answer must still be 1, because
        // SetDeviceFamily in the manager takes a 0 from any builder as a failure of the whole
        // family.
        return 1;
    }
    if (Is(family, "KORA2 P"))
    {
        // One job for each direction, since a conversion job has a fixed source and target format.
        AddConversionProcess(std::make_unique<CDcfToXdcParameterConversion>());
        AddConversionProcess(std::make_unique<CXdcToDcfParameterConversion>());
    }
    else
    {
        AddConversionProcess(std::make_unique<CQpfToDcfParameterConversion>());
    }
    return 1;
}

// Registers the parameter file formats of the family. ESI and XDD are not among them: in these
// tables they serve only as export templates.
int CParameterExportImportFactory::CreateFileTypes(CStdStr family)
{
    ClearFileTypes();
    if (Is(family, "SORIV"))
    {
        AddFileType(std::make_unique<CParameterDictionaryParameterFile>());
        AddFileType(std::make_unique<CSrcfParameterFile>());
        AddFileType(std::make_unique<CSrafParameterFile>());
    }
    else if (Is(family, "PRAX"))
    {
        AddFileType(std::make_unique<CJdcParameterFile>());
    }
    else
    {
        // The three formats are registered together for all remaining families, whichever of them
        // their export and import jobs use. KORA4, for example, gets XDC here although its jobs
        // handle DCF alone.
        AddFileType(std::make_unique<CXdcParameterFile>());
        AddFileType(std::make_unique<CDcfParameterFile>());
        AddFileType(std::make_unique<CQpfParameterFile>());
    }
    return 1;
}
