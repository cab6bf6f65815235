// The analog inputs and outputs of a device description: CAnalogInput with its potentiometers
// (CPotentiometerReference) and CAnalogOutput, each with the parameters of its function and state
// and the functionality states (a selection value and the parameter it stands for) it offers.
#pragma once

#include "parameters/description/InputOutputBase.h"
#include "parameters/model/ParameterReference.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPotentiometer;

class CPotentiometerReference
{
public:
    CPotentiometerReference();
    virtual ~CPotentiometerReference();
    virtual CPotentiometerReference* Clone() const;
    CPotentiometerReference(const CPotentiometerReference&) = delete;
    CPotentiometerReference& operator=(const CPotentiometerReference&) = delete;

    void CopyFrom(const CPotentiometerReference& other);

    const CStdStr& GetPotentiometerIDRef() const { return m_potentiometerIDRef; }
    void SetPotentiometerIDRef(const CStdStr& uniqueIDRef) { m_potentiometerIDRef = uniqueIDRef; }
    const CPotentiometer* GetPotentiometer() const { return m_potentiometer.get(); }
    // Keeps a clone; none removes it.
    void SetPotentiometer(const CPotentiometer* potentiometer);

private:
    CStdStr m_potentiometerIDRef;
    std::unique_ptr<CPotentiometer> m_potentiometer;
};

// A selection value (-1 when not set) and an owned copy of the parameter reference, or none.
class CFunctionalityState
{
public:
    static constexpr int32_t kNotSet = -1;

    explicit CFunctionalityState(int32_t selectionValue = kNotSet, const CParameterReference* reference = nullptr);
    virtual ~CFunctionalityState();
    CFunctionalityState(const CFunctionalityState&) = delete;
    CFunctionalityState& operator=(const CFunctionalityState&) = delete;

    int32_t GetSelectionValue() const { return m_selectionValue; }
    CParameterReference* GetReference() const { return m_reference.get(); }

private:
    int32_t m_selectionValue;
    std::unique_ptr<CParameterReference> m_reference;
};

class CAnalogInputFunctionalityState : public CFunctionalityState
{
public:
    using CFunctionalityState::CFunctionalityState;
};

class CAnalogOutputFunctionalityState : public CFunctionalityState
{
public:
    using CFunctionalityState::CFunctionalityState;
    // The other's selection value and a copy of its reference.
    explicit CAnalogOutputFunctionalityState(const CAnalogOutputFunctionalityState& other);
};

class CAnalogInput : public CInputOutputBase
{
public:
    CAnalogInput();
    ~CAnalogInput() override;
    CAnalogInput* Clone() const override;

    void CopyFrom(const CAnalogInput& other);
    // Takes the state over; states of equal selection values stay side by side.
    bool AddFunctionalityState(std::unique_ptr<CAnalogInputFunctionalityState> state);
    void RemoveAllFunctionalityStates();

    std::vector<std::unique_ptr<CPotentiometerReference>>& Potentiometers() { return m_potentiometers; }
    CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
    CParameterReference& GetState() { return m_state; }
    const std::vector<std::unique_ptr<CAnalogInputFunctionalityState>>& GetFunctionalityStates() const
    {
        return m_functionalityStates;
    }

private:
    std::vector<std::unique_ptr<CPotentiometerReference>> m_potentiometers;
    CParameterReference m_functionalitySelection;
    CParameterReference m_state;
    std::vector<std::unique_ptr<CAnalogInputFunctionalityState>> m_functionalityStates;
};

class CAnalogOutput : public CInputOutputBase
{
public:
    CAnalogOutput();
    ~CAnalogOutput() override;
    CAnalogOutput* Clone() const override;

    void CopyFrom(const CAnalogOutput& other);
    // Takes the state over, then drops every state whose selection value equals that of the
    // state before it: a value equal to the last state's is not added twice.
    bool AddFunctionalityState(std::unique_ptr<CAnalogOutputFunctionalityState> state);
    void RemoveAllFunctionalityStates();

    CParameterReference& GetFunctionalitySelection() { return m_functionalitySelection; }
    CParameterReference& GetState() { return m_state; }
    const std::vector<std::unique_ptr<CAnalogOutputFunctionalityState>>& GetFunctionalityStates() const
    {
        return m_functionalityStates;
    }

private:
    CParameterReference m_functionalitySelection;
    CParameterReference m_state;
    std::vector<std::unique_ptr<CAnalogOutputFunctionalityState>> m_functionalityStates;
};
