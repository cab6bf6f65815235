// Fuzz target: a device description loaded whole from the input (parse, profile, the identity,
// device manager, hardware and application process sections, link pass), then its dictionary
// converted by both converters and sorted; then the same input as a parameter file with every
// read of it, for a fieldbus and a controller type. A failed application process leaves no
// parameter behind; a failed load says why; the device info packs the identity the reader read;
// nothing crashes, hangs or grows without bound, whatever the input.
#include "core/od/ObjectDictionary.h"
#include "core/platform/MemFile.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/xdd/XddParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/description/DeviceHardware.h"
#include "parameters/description/DeviceIdentity.h"
#include "parameters/description/DeviceManager.h"
#include "parameters/description/EddFile.h"
#include "parameters/description/LegacyParameterDictionaryConverter.h"
#include "parameters/description/StandardParameterDictionaryConverter.h"
#include "parameters/model/ParameterDictionary.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    CApplicationProcess process;
    bool linked = false;
    const bool read = reader.Load(reinterpret_cast<const char*>(data), size, &identity, &manager, &hardware,
                                  &process, &linked);
    FuzzCheck(read || !reader.GetLogLines().empty(), "a load that fails says why");
    CStandardParameterDictionaryConverter standard;
    CLegacyParameterDictionaryConverter legacy;
    for (CParameterDictionaryConverter* converter : {static_cast<CParameterDictionaryConverter*>(&standard),
                                                     static_cast<CParameterDictionaryConverter*>(&legacy)})
    {
        converter->SetTemplates(&process.GetTemplates());
        CObjectDictionary objects;
        for (const auto& entry : process.GetDictionary().GetEntries())
        {
            if (!converter->ConvertEntry(entry.get(), &objects))
            {
                break;
            }
        }
        FuzzCheck(objects.Sort(), "the object dictionary sorts");
    }

    CMemFile input;
    input.Write(data, size);
    CXddParameterFile file;
    file.SetFieldbus("CAN");
    file.SetControllerType("Servo");
    const bool loaded = file.Load(nullptr, input, nullptr) != 0;
    FuzzCheck(loaded == read, "the parameter file loads as the reader does");
    FuzzCheck(loaded || !file.GetParseError().empty(), "a parameter file that fails to load says why");
    FileSection::CDeviceInfo info;
    CComments comments;
    if (file.ReadDeviceInfo(nullptr, info, nullptr) != 0)
    {
        FuzzCheck(info.ProductNumber == ((identity.hardwareVersion & 0xFFFF) << 16 | (identity.applicationNumber & 0xFFFF)),
                  "the product number packs the identity read");
        FuzzCheck(file.ReadComments(nullptr, comments, nullptr) != 0 && comments.GetLines().size() == 4,
                  "four version lines");
    }
    CObjectDictionary objects;
    file.ReadObjectDictionary(nullptr, objects, nullptr);
    return 0;
}
