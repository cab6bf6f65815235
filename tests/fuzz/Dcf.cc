// Fuzz target: a DCF loaded from the input, every record and the object dictionary read from it,
// then updated as a template (records, the device's values, compact arrays made explicit) and
// stored. Nothing crashes or hangs; every object read has its section in the document; what is
// stored loads again.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntryBase.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    // Half of the inputs read "$NODEID" with a node id, half without one.
    file.SetNodeId(size % 2 == 0 ? 5 : 0);
    CMemFile input;
    input.Write(data, size);
    if (!file.Load(nullptr, input, nullptr))
    {
        FuzzCheck(report.GetFileError() != nullptr, "a load that fails says why");
        return 0;
    }
    CFileInfo fileInfo;
    CComments comments;
    FileSection::CDeviceInfo deviceInfo;
    CToolInfos toolInfos;
    CDeviceCommissioning commissioning;
    CDummyUsage dummyUsage;
    CObjectDictionary dictionary;
    file.ReadFileInfo(nullptr, fileInfo, nullptr);
    file.ReadComments(nullptr, comments, nullptr);
    file.ReadDeviceInfo(nullptr, deviceInfo, nullptr);
    file.ReadToolInfos(nullptr, toolInfos, nullptr);
    file.ReadDeviceCommissioning(nullptr, commissioning, nullptr);
    file.ReadDummyUsageSection(nullptr, dummyUsage, nullptr);
    uint16_t versions[4] = {};
    file.ReadVersionsFromComments(versions[0], versions[1], versions[2], versions[3]);
    file.ReadObjectDictionary(nullptr, dictionary, nullptr);
    for (const auto& entry : dictionary.GetEntries())
    {
        char name[8];
        std::snprintf(name, sizeof name, "%.4X", static_cast<unsigned>(entry->GetIndex()));
        FuzzCheck(file.GetDocument()->FindSection(name, nullptr), "an object read has its section");
    }

    file.WriteFileInfo(nullptr, fileInfo, nullptr);
    file.WriteToolInfos(nullptr, toolInfos, nullptr);
    file.WriteDeviceCommissioning(nullptr, commissioning, nullptr);
    file.WriteDeviceInfo(nullptr, deviceInfo, nullptr);
    file.WriteObjectDictionary(nullptr, dictionary, nullptr);
    CMemFile stored;
    if (file.Store(nullptr, stored, nullptr))
    {
        CDcfParameterFile reread;
        FuzzCheck(reread.Load(nullptr, stored, nullptr), "what is stored loads again");
    }
    return 0;
}
