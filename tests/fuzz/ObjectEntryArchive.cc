// Fuzz target: the archive loaders of the object dictionary entries. The first byte chooses a
// plain or a structured entry; an entry that loads stores bytes that load and store the same.
#include "core/archive/Archive.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "tests/fuzz/ArchiveRoundTrip.h"


namespace
{
template <class TEntry>
void Check(const uint8_t* data, size_t size)
{
    TEntry entry;
    try
    {
        CArchive loading(data, size);
        entry.Serialize(loading);
    }
    catch (const CArchiveException&)
    {
        return;
    }
    CheckArchiveRoundTrip(entry);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    if ((data[0] & 1) == 0)
    {
        Check<CObjectEntry>(data + 1, size - 1);
    }
    else
    {
        Check<CStructuredObjectEntry>(data + 1, size - 1);
    }
    return 0;
}
