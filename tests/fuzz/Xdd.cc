// Fuzz target: a device description read from the input (parse, profile, application process,
// link pass), then its dictionary converted by both converters and sorted. A failed read leaves
// the application process empty; nothing crashes, whatever the input.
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
    if (!reader.ParseDocument(reinterpret_cast<const char*>(data), size) ||
        !reader.ReadProfile("en", nullptr, &identity, &manager, &hardware, &process))
    {
        return 0;
    }
    if (!reader.ReadApplicationProcess(&process))
    {
        FuzzCheck(process.GetDictionary().GetEntries().empty(), "a failed read leaves no parameter behind");
        return 0;
    }
    reader.ResolveReferences(&identity, &manager, &hardware, &process);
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
