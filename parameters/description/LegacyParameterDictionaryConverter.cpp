/*
 * Supplies the steps in which the earlier file format differs, as overrides called while the base
 * class fills an object entry. Each step writes into the entry and returns false when it cannot.
 * Access is tried from the most special rule to the most general, and object flags fall back from
 * the description to the object table and then to the flags template.
 */
#include "parameters/description/LegacyParameterDictionaryConverter.h"

#include "core/od/ObjectEntry.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"

namespace
{
// The objects whose subindex 0 is written constant.
constexpr uint16_t kConstantSubIndexZero[] = {0x1005, 0x607B, 0x607D, 0x6099, 0x60C2, 0x60E4, 0x60E5, 0x60FE};

// The objects that get ObjFlags 3 when the description gives none.
constexpr SObjectRange kRefusedTransferObjects[] = {
    {0x1F50, 0x1F50, 1, 1}, {0x2200, 0x2200, 1, 1}, {0x2EC8, 0x2EC8, 1, 1}, {0x2EC0, 0x2EC0, 1, 6},
    {0x31E5, 0x31E5, 3, 3}, {0x31E6, 0x31E9, 1, 2}, {0x3201, 0x3201, 1, 2}, {0x3240, 0x3240, 2, 4},
    {0x3241, 0x3241, 1, 5}, {0x324F, 0x324F, 1, 7}, {0x3260, 0x3260, 0, 0},
};

constexpr int32_t kAccessWrite = 3;

bool IsConstantObject(uint16_t index, uint8_t subIndex)
{
    if (subIndex != 0)
    {
        return false;
    }
    for (const uint16_t constant : kConstantSubIndexZero)
    {
        if (index == constant)
        {
            return true;
        }
    }
    return false;
}
}

bool CLegacyParameterDictionaryConverter::SetSubEntryName(const CStructuredParameterEntry&,
                                                          const CParameterEntry& subEntry,
                                                          CObjectEntry& objectEntry) const
{
    // The false means that the name is never replaced by "Reserved"; a sub-entry without a label
    // therefore fails.
    return SetLabelOrReserved(subEntry, false, objectEntry);
}

bool CLegacyParameterDictionaryConverter::SetEntryName(const CParameterEntryBase& entry,
                                                       CObjectEntryBase& objectEntry) const
{
    return SetLabelOrReserved(entry, false, objectEntry);
}

bool CLegacyParameterDictionaryConverter::SetAccessType(const CParameterEntry& entry, CObjectEntry& objectEntry) const
{
    // The constant rule comes first because it overrides the access that the description gives,
    // such as RW for 0x1005 sub 0.
    if (IsConstantObject(entry.GetIndex(), entry.GetSubIndex()) && objectEntry.SetAccessTypeText("const"))
    {
        return true;
    }
    return SetRwwAccess(entry, objectEntry) || SetAccessKindText(entry, objectEntry);
}

bool CLegacyParameterDictionaryConverter::SetObjFlags(const CParameterEntry& entry, CObjectEntry& objectEntry) const
{
    int32_t objFlags = entry.GetObjFlags();
    // -1 stands for flags that the description does not give; any other number is written as it
    // is.
    if (objFlags == -1)
    {
        const CParameterTemplates* templates = GetTemplates();
        const CParameterFlags* flags = templates != nullptr ? templates->FindFlags(entry.GetFlagsIDRef()) : nullptr;
        // The table is asked before the templates are tested for null, so its objects get 3 even
        // without templates.
        if (IsListedObject(kRefusedTransferObjects, entry.GetIndex(), entry.GetSubIndex()))
        {
            objFlags = 3;
        }
        else if (templates == nullptr)
        {
            return true;
        }
        else if (flags != nullptr && flags->GetCtoParameter() > 0)
        {
            objFlags = 1;
        }
        else if (entry.GetAccess() == kAccessWrite || flags == nullptr)
        {
            objFlags = 3;
        }
        else if (flags->GetBackup() == 0 || flags->GetBackup() == 1)
        {
            // The flag is the inverse of backup: backup 0 gives 1, backup 1 gives 0. Any other
            // backup value leaves the flags text unset.
            objFlags = flags->GetBackup() == 0 ? 1 : 0;
        }
        else
        {
            return true;
        }
    }
    objectEntry.SetObjFlagsText(CStdStr().Format("%i", objFlags));
    return true;
}
