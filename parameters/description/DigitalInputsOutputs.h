// The digital inputs and outputs of a device description: CDigitalInputOutput, a pin that can be
// either, with the parameters of its mask, polarity and direction and one
// CDigitalInputOutputDirection per direction; CDigitalInput and CDigitalOutput, fixed pins with
// the parameters of their function, polarity, mask and state.
#pragma once

#include "parameters/description/InputOutputBase.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <memory>

class CParameterEnumEntry;

class CDigitalInputOutputDirection
{
public:
    CDigitalInputOutputDirection();
    virtual ~CDigitalInputOutputDirection();
    virtual CDigitalInputOutputDirection* Clone() const;
    CDigitalInputOutputDirection(const CDigitalInputOutputDirection&) = delete;
    CDigitalInputOutputDirection& operator=(const CDigitalInputOutputDirection&) = delete;

    void Reset();
    void CopyFrom(const CDigitalInputOutputDirection& other);

    CLabels& GetLabels() { return m_labels; }
    const CStdStr& GetValue() const { return m_value; }
    void SetValue(const CStdStr& value) { m_value = value; }
    const CParameterEnumEntry* GetEnumEntry() const { return m_enumEntry.get(); }
    // Keeps a copy; none removes it.
    void SetEnumEntry(const CParameterEnumEntry* entry);
    const CStdStr& GetEnumEntryIDRef() const { return m_enumEntryIDRef; }
    void SetEnumEntryIDRef(const CStdStr& uniqueIDRef) { m_enumEntryIDRef = uniqueIDRef; }
    CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }

private:
    CLabels m_labels;
    CStdStr m_value;
    std::unique_ptr<CParameterEnumEntry> m_enumEntry;
    CStdStr m_enumEntryIDRef;
    CParameterReference m_functionalitySelection;
};

class CDigitalInputOutput : public CInputOutputBase
{
public:
    CDigitalInputOutput();
    ~CDigitalInputOutput() override;
    CDigitalInputOutput* Clone() const override;

    void Reset();
    void CopyFrom(const CDigitalInputOutput& other);

    CParameterReference& GetMask() { return m_mask; }
    CParameterReference& GetPolarity() { return m_polarity; }
    CParameterReference& GetDirection() { return m_direction; }
    CDigitalInputOutputDirection& GetInputDirection() { return m_inputDirection; }
    CDigitalInputOutputDirection& GetOutputDirection() { return m_outputDirection; }

private:
    CParameterReference m_mask;
    CParameterReference m_polarity;
    CParameterReference m_direction;
    CDigitalInputOutputDirection m_inputDirection;
    CDigitalInputOutputDirection m_outputDirection;
};

class CDigitalInput : public CInputOutputBase
{
public:
    CDigitalInput();
    ~CDigitalInput() override;
    CDigitalInput* Clone() const override;

    // Serves digital outputs too: the common part and the five references.
    void CopyFrom(const CDigitalInput& other);

    CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
    CParameterReference& GetFunctionalityState() { return m_functionalityState; }
    CParameterReference& GetPolarity() { return m_polarity; }
    CParameterReference& GetMask() { return m_mask; }
    CParameterReference& GetState() { return m_state; }

private:
    CParameterReference m_functionalitySelection;
    CParameterReference m_functionalityState;
    CParameterReference m_polarity;
    CParameterReference m_mask;
    CParameterReference m_state;
};

// The same layout as a digital input.
class CDigitalOutput : public CDigitalInput
{
public:
    CDigitalOutput();
    ~CDigitalOutput() override;
    CDigitalOutput* Clone() const override;
};
