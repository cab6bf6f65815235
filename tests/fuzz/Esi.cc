// Fuzz target: an EtherCAT slave information file loaded from the input and every read of it
// (file info, device info, comments and versions, the object dictionary of device and module).
// Nothing crashes, hangs or grows without bound; the comments agree with the versions, and every
// object's name came from the input (an array element's "SubIndex NNN" is made from its sub-index).
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/platform/MemFile.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/esi/EsiParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile input;
    input.Write(data, size);
    CEsiParameterFile file;
    if (file.Load(nullptr, input, nullptr) == 0)
    {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CFileInfo fileInfo;
    file.ReadFileInfo(nullptr, fileInfo, nullptr);
    FileSection::CDeviceInfo deviceInfo;
    file.ReadDeviceInfo(nullptr, deviceInfo, nullptr);
    CComments comments;
    uint16_t versions[4] = {};
    const bool versioned = file.ReadVersions(versions[0], versions[1], versions[2], versions[3]) != 0;
    FuzzCheck((file.ReadComments(nullptr, comments, nullptr) != 0) == versioned, "comments exactly with versions");
    FuzzCheck(!versioned || comments.GetLines().size() == 4, "four version lines");
    CObjectDictionary objects;
    file.ReadObjectDictionary(nullptr, objects, nullptr);
    // Texts with character references are decoded by the parser; the rest must appear as read.
    const bool plain = text.find('&') == std::string_view::npos;
    for (const auto& entry : objects.GetEntries())
    {
        FuzzCheck(!plain || text.find(entry->m_parameterName) != std::string_view::npos, "object names from the input");
        if (const auto* structured = dynamic_cast<const CStructuredObjectEntry*>(entry.get()))
        {
            FuzzCheck(structured->GetSubEntries().size() <= CEsiParameterFile::kMaxSubEntries,
                      "sub-entries within their bound");
            for (const auto& sub : structured->GetSubEntries())
            {
                char element[16];
                std::snprintf(element, sizeof(element), "SubIndex %03u", static_cast<unsigned>(GetSortSubIndex(*sub)));
                FuzzCheck(!plain || text.find(sub->m_parameterName) != std::string_view::npos ||
                              sub->m_parameterName == element,
                          "sub-entry names from the input");
            }
        }
    }
    return 0;
}
