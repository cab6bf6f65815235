// Fuzz target: a Kora parameter file loaded from the input and every read of it (file info, tool
// infos, commissioning, the object dictionary). Nothing crashes or allocates beyond the input's
// size; every record takes at least its eight fixed bytes, and without 16-bit texts (no 0xFF
// byte in the input) every name came from the input as it stands.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntryBase.h"
#include "core/platform/MemFile.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile input;
    input.Write(data, size);
    CQpfParameterFile file;
    file.Load(nullptr, input, nullptr);
    CFileInfo fileInfo;
    file.ReadFileInfo(nullptr, fileInfo, nullptr);
    CToolInfos tools;
    file.ReadToolInfos(nullptr, tools, nullptr);
    CDeviceCommissioning commissioning;
    file.ReadDeviceCommissioning(nullptr, commissioning, nullptr);
    CObjectDictionary objects;
    file.ReadObjectDictionary(nullptr, objects, nullptr);
    constexpr size_t kRecordBytes = 8;
    FuzzCheck(objects.GetEntries().size() <= size / kRecordBytes, "records from the input's bytes");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\xFF') == std::string_view::npos)
    {
        for (const auto& entry : objects.GetEntries())
        {
            FuzzCheck(text.find(entry->m_parameterName) != std::string_view::npos, "names from the input");
        }
        FuzzCheck(text.find(tools.ToolVersion) != std::string_view::npos, "the tool version from the input");
    }
    return 0;
}
