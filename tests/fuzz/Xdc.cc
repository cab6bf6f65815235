// Fuzz target: an XDC file loaded from the input, then every read of the file and of each of its
// further devices (the default values taken as values among them), the values written back into
// the object lists and the document stored. Nothing crashes or hangs, and what the reads give came
// from the input: no more objects, comment lines or devices than the text has elements for.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntryBase.h"
#include "core/platform/MemFile.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/xdc/XdcParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <string_view>

namespace
{
size_t Occurrences(std::string_view text, std::string_view piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1))
    {
        ++count;
    }
    return count;
}

// The objects of the dictionary, sub-entries counted one by one.
size_t ObjectCount(const CObjectDictionary& dictionary)
{
    size_t count = 0;
    for (const auto& entry : dictionary.GetEntries())
    {
        count += static_cast<size_t>(std::max(1, entry->GetObjectCount()));
    }
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Element names cannot be spelled with references: in any text but UTF-16 they are found in
    // the bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool wide = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    CMemFile input;
    input.Write(data, size);
    CXdcParameterFile file;
    if (!file.Load(nullptr, input, nullptr))
    {
        return 0;
    }
    const std::atomic<int> running{1};
    CComments comments;
    file.ReadComments(nullptr, comments, &running);
    FileSection::CDeviceInfo deviceInfo;
    file.ReadDeviceInfo(nullptr, deviceInfo, &running);
    CFileInfo fileInfo;
    file.ReadFileInfo(nullptr, fileInfo, &running);
    CDeviceCommissioning commissioning;
    file.ReadDeviceCommissioning(nullptr, commissioning, &running);
    CDummyUsage usage;
    file.ReadDummyUsage(usage);
    uint16_t versions[4] = {};
    file.GetVersions(versions[0], versions[1], versions[2], versions[3]);
    CObjectDictionary dictionary;
    file.ReadObjectDictionary(nullptr, dictionary, &running);
    file.TakeDefaultValues(dictionary);
    uint32_t devices = 0;
    FuzzCheck(file.GetDeviceCount(devices) != 0, "the device count is always given");
    if (!wide)
    {
        FuzzCheck(comments.GetLines().size() <= Occurrences(text, "version"), "comment lines come from elements");
        FuzzCheck(devices <= Occurrences(text, "ISO15745Profile"), "devices come from profiles");
        FuzzCheck(ObjectCount(dictionary) <= Occurrences(text, "CANopen"), "objects come from elements");
        FuzzCheck(deviceInfo.GetBaudrates().size() <= Occurrences(text, "supportedBaudRate"), "rates come from elements");
    }
    file.WriteObjectDictionary(nullptr, dictionary, &running);
    // The reads of the first few further devices and one past the last.
    for (uint32_t device = 0; device <= std::min<uint32_t>(devices, 3); ++device)
    {
        CFileInfo deviceFileInfo;
        const bool known = device < devices;
        const bool read = file.ReadDeviceFileInfo(nullptr, device, deviceFileInfo, &running) != 0;
        FuzzCheck(known || !read, "no device past the count");
        CObjectDictionary deviceDictionary;
        file.ReadDeviceObjectDictionary(nullptr, device, deviceDictionary, &running);
        file.TakeDeviceDefaultValues(device, deviceDictionary);
        FileSection::CDeviceInfo info;
        file.ReadDeviceInfoOfDevice(device, info, &running);
        CDeviceCommissioning deviceCommissioning;
        file.ReadCommissioningOfDevice(device, deviceCommissioning, &running);
        CDummyUsage deviceUsage;
        file.ReadDeviceDummyUsage(device, deviceUsage);
        file.WriteDeviceObjectDictionary(nullptr, device, deviceDictionary, &running);
    }
    CMemFile output;
    file.Store(nullptr, output, &running);
    return 0;
}
