// CStandardParameterDictionaryConverter: the converter of the current device families: internal
// parameters are named "Reserved", the access comes from the flags template when the access kind
// does not give it, and ObjFlags default to 3.
#pragma once

#include "parameters/description/ParameterDictionaryConverter.h"

class CStandardParameterDictionaryConverter : public CParameterDictionaryConverter
{
protected:
    bool SetSubEntryName(const CStructuredParameterEntry& parent, const CParameterEntry& subEntry,
                         CObjectEntry& objectEntry) const override;
    bool SetEntryName(const CParameterEntryBase& entry, CObjectEntryBase& objectEntry) const override;
    bool SetAccessType(const CParameterEntry& entry, CObjectEntry& objectEntry) const override;
    bool SetObjFlags(const CParameterEntry& entry, CObjectEntry& objectEntry) const override;
};
