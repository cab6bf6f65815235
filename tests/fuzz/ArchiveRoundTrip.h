// The property both object-entry targets check: an entry stores bytes that load into a fresh entry
// which stores the same bytes again.
#pragma once

#include "core/archive/Archive.h"
#include "tests/fuzz/FuzzCheck.h"

template <class TEntry>
void CheckArchiveRoundTrip(TEntry& entry)
{
    CArchive stored;
    entry.Serialize(stored);
    TEntry reloaded;
    CArchive reloading(stored.GetData());
    reloaded.Serialize(reloading);
    CArchive again;
    reloaded.Serialize(again);
    FuzzCheck(stored.GetData() == again.GetData(), "an entry loaded from its archive stores the same bytes");
}
