// CParameterDataTypes: the composite data types (arrays, structures, enumerations) that one
// device description declares, found by uniqueID.
#pragma once

#include "parameters/model/ParameterArrayDataType.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterStructDataType.h"

class CParameterDataTypes
{
public:
    CParameterDataTypes() = default;
    virtual ~CParameterDataTypes() = default;
    CParameterDataTypes(const CParameterDataTypes&) = delete;
    CParameterDataTypes& operator=(const CParameterDataTypes&) = delete;

    // Arrays, then enumerations, then structures; the first exact match.
    CParameterDataType* FindDataType(const CStdStr& uniqueID) const;
    CParameterStructVariable* FindStructVariable(const CStdStr& uniqueID) const;
    CParameterEnumEntry* FindEnumEntry(const CStdStr& uniqueID) const;
    void CopyFrom(const CParameterDataTypes& other);
    // The three lists, each a count and its types' archive forms.
    void Serialize(CArchive& archive);

    std::vector<std::unique_ptr<CParameterArrayDataType>>& GetArrays() { return m_arrays; }
    std::vector<std::unique_ptr<CParameterStructDataType>>& GetStructs() { return m_structs; }
    std::vector<std::unique_ptr<CParameterEnumDataType>>& GetEnums() { return m_enums; }

private:
    void Clear();

    std::vector<std::unique_ptr<CParameterArrayDataType>> m_arrays;
    std::vector<std::unique_ptr<CParameterStructDataType>> m_structs;
    std::vector<std::unique_ptr<CParameterEnumDataType>> m_enums;
};
