// CLegacyParameterDictionaryConverter: the converter of the earlier export and import files:
// names are always the labels, some subindex-0 objects are constant, and ObjFlags not given by
// the description come from a table of objects and from the flags templates.
#pragma once

#include "parameters/description/ParameterDictionaryConverter.h"

class CLegacyParameterDictionaryConverter : public CParameterDictionaryConverter
{
protected:
    bool SetSubEntryName(const CStructuredParameterEntry& parent, const CParameterEntry& subEntry,
                         CObjectEntry& objectEntry) const override;
    bool SetEntryName(const CParameterEntryBase& entry, CObjectEntryBase& objectEntry) const override;
    bool SetAccessType(const CParameterEntry& entry, CObjectEntry& objectEntry) const override;
    bool SetObjFlags(const CParameterEntry& entry, CObjectEntry& objectEntry) const override;
};
