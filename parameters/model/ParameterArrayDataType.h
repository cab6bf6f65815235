// CParameterArrayDataType: an array type of the description's dataTypeList (code 12): an element
// type repeated for the subrange lowerLimit..upperLimit.
#pragma once

#include "parameters/model/ParameterDataType.h"

class CParameterArrayDataType : public CParameterDataType
{
public:
    CParameterArrayDataType();

    void Serialize(CArchive& archive) override;
    CParameterDataType* Clone() const override;
    void SetClassName() override;
    uint32_t GetSize(int unit) const override;
    uint32_t GetStorageSize(int unit) const override;

    // An upperLimit below the lowerLimit is refused (answer 0, the array unchanged).
    int SetArray(const CStdStr& uniqueID, int32_t lowerLimit, int32_t upperLimit, const CParameterDataType* elementType,
                 const CStdStr& dataTypeIDRef);
    void Clear();
    void CopyFrom(const CParameterArrayDataType& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    int32_t GetLowerLimit() const { return m_lowerLimit; }
    int32_t GetUpperLimit() const { return m_upperLimit; }
    // upperLimit - lowerLimit + 1, 0 when not positive.
    uint32_t GetElementCount() const;
    const CParameterDataType* GetElementType() const { return m_elementType.get(); }
    const CStdStr& GetDataTypeIDRef() const { return m_dataTypeIDRef; }

private:
    uint32_t Multiply(uint32_t elementSize, int unit) const;

    CStdStr m_uniqueID;
    int32_t m_lowerLimit = 0;
    int32_t m_upperLimit = 0;
    std::unique_ptr<CParameterDataType> m_elementType;
    CStdStr m_dataTypeIDRef;
};
