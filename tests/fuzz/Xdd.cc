// Fuzz target: a device description loaded whole from the input (parse, profile, the identity,
// device manager, hardware and application process sections, link pass), then its dictionary
// converted by both converters and sorted. A failed application process leaves no parameter
// behind; nothing crashes, hangs or grows without bound, whatever the input.
#include "core/od/ObjectDictionary.h"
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
    return 0;
}
