// CParameterStructDataType: a structure type (code 14) of ordered members, packed into storage
// units, and CParameterStructVariable, one member (the description's varDeclaration).
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterDataType.h"

class CParameterDependencies;
class CParameterEntry;
class CParameterSpinnerMode;
class IParameterEntryObserver;

class CParameterStructVariable
{
public:
    CParameterStructVariable();
    virtual ~CParameterStructVariable();
    CParameterStructVariable(const CParameterStructVariable&) = delete;
    CParameterStructVariable& operator=(const CParameterStructVariable&) = delete;

    // displayFormat "hex" or "dec" sets the format while it is unset.
    int SetVariable(const CStdStr& uniqueID, const CParameterDataType* dataType, const CStdStr& dataTypeIDRef,
                    const CLabels& labels, const CStdStr& displayFormat);
    // Keeps a clone and fills in the type's default display format; 0 for no type or code 0.
    int SetDataType(const CParameterDataType* dataType);
    int GetLabelText(CStdStr* text) const;
    void Clear();
    void CopyFrom(const CParameterStructVariable& other);
    CParameterStructVariable* Clone() const;
    void Serialize(CArchive& archive);

    // Dependents and observers are registered once each; neither is copied or archived. A member
    // that dies leaves no dependent watching it and tells its observers (OnMemberUnadvised).
    int AddDependent(CParameterDependencies* dependent);
    bool HasDependent(const CParameterDependencies* dependent) const;
    int RemoveDependent(CParameterDependencies* dependent);
    int UpdateDependents();
    int AddObserver(IParameterEntryObserver* observer);
    bool HasObserver(const IParameterEntryObserver* observer) const;
    int RemoveObserver(IParameterEntryObserver* observer);
    int NotifyObservers(CParameterEntry* entry);
    // Every observer in order, whatever entries it watches.
    int NotifyAllObservers(CParameterEntry* entry);
    int NotifyUnitChanged(CParameterEntry* entry);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CLabels& GetLabels() const { return m_labels; }
    int32_t GetDisplayFormat() const { return m_displayFormat; }
    const CParameterDataType* GetDataType() const { return m_dataType.get(); }
    const CStdStr& GetDataTypeIDRef() const { return m_dataTypeIDRef; }
    const CParameterSpinnerMode* GetSpinnerMode() const { return m_spinnerMode.get(); }
    void SetSpinnerMode(const CParameterSpinnerMode* spinnerMode);

private:
    template <class Call>
    int TellObservers(Call call);

    CStdStr m_uniqueID;
    CLabels m_labels;
    int32_t m_displayFormat = 0;
    std::unique_ptr<CParameterDataType> m_dataType;
    CStdStr m_dataTypeIDRef;
    std::unique_ptr<CParameterSpinnerMode> m_spinnerMode;
    std::vector<CParameterDependencies*> m_dependents;   // not owned; not copied or archived
    std::vector<IParameterEntryObserver*> m_observers;  // not owned; not copied or archived
};

class CParameterStructDataType : public CParameterDataType
{
public:
    CParameterStructDataType();

    void Serialize(CArchive& archive) override;
    CParameterDataType* Clone() const override;
    void SetClassName() override;
    // Without the padding after the last member.
    uint32_t GetSize(int unit) const override;
    // With the padding of the last storage unit.
    uint32_t GetStorageSize(int unit) const override;

    int AddVariable(const CStdStr& uniqueID, const CParameterDataType* dataType, const CStdStr& dataTypeIDRef,
                    const CLabels& labels, const CStdStr& displayFormat);
    int RemoveAllVariables();
    CParameterStructVariable* FindVariable(const CStdStr& name) const;
    // Dense position of a member, nested structures searched member by member: the caller passes
    // byte index 0 and bit offset 0, which advance to the member's field.
    int FindMemberPosition(const CStdStr& name, size_t* byteIndex, int* bitOffset, uint32_t* bitSize) const;
    void CopyFrom(const CParameterStructDataType& other);

    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const std::vector<std::unique_ptr<CParameterStructVariable>>& GetVariables() const { return m_variables; }

private:
    uint32_t PackedBits(bool withTrailingPadding) const;
    int WalkToMember(const CStdStr& name, size_t* byteIndex, int* bitOffset, uint32_t* bitSize) const;

    CStdStr m_uniqueID;
    std::vector<std::unique_ptr<CParameterStructVariable>> m_variables;
};
