// Fuzz target: the object dictionary's XML loader. Every entry loaded is stored in an archive and
// loaded back from it unchanged.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "tests/fuzz/ArchiveRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto dictionary = std::make_unique<CObjectDictionary>();
    if (!dictionary->ParseBuffer(reinterpret_cast<const char*>(data), size))
    {
        return 0;
    }
    for (const auto& entry : dictionary->GetEntries())
    {
        if (auto* plain = dynamic_cast<CObjectEntry*>(entry.get()))
        {
            CheckArchiveRoundTrip(*plain);
        }
        else if (auto* structured = dynamic_cast<CStructuredObjectEntry*>(entry.get()))
        {
            CheckArchiveRoundTrip(*structured);
        }
    }
    return 0;
}
