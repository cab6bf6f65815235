/*
 * Decides which name, access and object flags an object entry gets from a parameter entry, mostly
 * by choosing the arguments and the order of shared helper calls.
 */
#include "parameters/description/StandardParameterDictionaryConverter.h"

#include "core/od/ObjectEntry.h"
#include "parameters/model/ParameterEntry.h"

bool CStandardParameterDictionaryConverter::SetSubEntryName(const CStructuredParameterEntry&,
                                                            const CParameterEntry& subEntry,
                                                            CObjectEntry& objectEntry) const
{
    // Subindex 0 is never treated as reserved here: a reserved subentry passes true at subindex 1
    // but false at 0.
    return SetLabelOrReserved(subEntry, subEntry.IsReserved() && subEntry.GetSubIndex() != 0, objectEntry);
}

bool CStandardParameterDictionaryConverter::SetEntryName(const CParameterEntryBase& entry,
                                                         CObjectEntryBase& objectEntry) const
{
    return SetLabelOrReserved(entry, entry.IsReserved() != 0, objectEntry);
}

bool CStandardParameterDictionaryConverter::SetAccessType(const CParameterEntry& entry, CObjectEntry& objectEntry) const
{
    // The order sets the priority: the first helper that succeeds ends the chain, and the result
    // is false only if all three fail.
    return SetRwwAccess(entry, objectEntry) || SetAccessFromFlagsTemplate(entry, objectEntry) ||
           SetAccessKindText(entry, objectEntry);
}

bool CStandardParameterDictionaryConverter::SetObjFlags(const CParameterEntry& entry, CObjectEntry& objectEntry) const
{
    // Flags of -1 are replaced by 3; other values pass unchanged, so -1 gives "3" and 0 gives "0".
    const int32_t objFlags = entry.GetObjFlags() == -1 ? 3 : entry.GetObjFlags();
    return objectEntry.SetObjFlagsText(CStdStr().Format("%i", objFlags));
}
