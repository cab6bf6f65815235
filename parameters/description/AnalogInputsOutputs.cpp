/*
 * Makes deep copies of analog inputs and outputs and keeps their lists of functionality states.
 * Each Clone hands its object to DescriptionLists::NewCopy, while CopyFrom overwrites an existing
 * object; inputs and outputs take the base data first and then add the states again one by one.
 * Potentiometers and parameter references are cloned rather than shared. Inputs accept states as
 * they come, outputs thin out neighbours of equal selection value.
 */
#include "parameters/description/AnalogInputsOutputs.h"

#include "parameters/description/Connectors.h"
#include "parameters/description/DescriptionLists.h"

// --- CPotentiometerReference ---

CPotentiometerReference::CPotentiometerReference() = default;

// Defaulted here, where Connectors.h makes CPotentiometer complete: the header only declares it,
// and unique_ptr needs the full type to delete it.
CPotentiometerReference::~CPotentiometerReference() = default;

CPotentiometerReference* CPotentiometerReference::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CPotentiometerReference::SetPotentiometer(const CPotentiometer* potentiometer)
{
    // The clone is made before reset deletes the old potentiometer, so passing the one already
    // held works too.
    m_potentiometer.reset(potentiometer != nullptr ? potentiometer->Clone() : nullptr);
}

void CPotentiometerReference::CopyFrom(const CPotentiometerReference& other)
{
    if (&other == this)
    {
        return;
    }
    m_potentiometerIDRef = other.m_potentiometerIDRef;
    SetPotentiometer(other.m_potentiometer.get());
}

// --- functionality states ---

CFunctionalityState::CFunctionalityState(int32_t selectionValue, const CParameterReference* reference)
    : m_selectionValue(selectionValue), m_reference(reference != nullptr ? reference->Clone() : nullptr)
{
}

CFunctionalityState::~CFunctionalityState() = default;

// The base class cannot be copied, so the copy goes through its value constructor, which clones
// the reference or keeps none.
CAnalogOutputFunctionalityState::CAnalogOutputFunctionalityState(const CAnalogOutputFunctionalityState& other)
    : CFunctionalityState(other.GetSelectionValue(), other.GetReference())
{
}

// --- CAnalogInput ---

CAnalogInput::CAnalogInput() = default;

CAnalogInput::~CAnalogInput() = default;

CAnalogInput* CAnalogInput::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CAnalogInput::CopyFrom(const CAnalogInput& other)
{
    // Without this return, copying onto itself would clear the states below before the loop could
    // read them.
    if (&other == this)
    {
        return;
    }
    CInputOutputBase::CopyFrom(other);
    DescriptionLists::CloneAll(m_potentiometers, other.m_potentiometers);
    m_functionalitySelection.CopyFrom(other.m_functionalitySelection);
    m_state.CopyFrom(other.m_state);
    RemoveAllFunctionalityStates();
    for (const auto& state : other.m_functionalityStates)
    {
        AddFunctionalityState(
            std::make_unique<CAnalogInputFunctionalityState>(state->GetSelectionValue(), state->GetReference()));
    }
}

bool CAnalogInput::AddFunctionalityState(std::unique_ptr<CAnalogInputFunctionalityState> state)
{
    m_functionalityStates.push_back(std::move(state));
    return true;
}

void CAnalogInput::RemoveAllFunctionalityStates()
{
    m_functionalityStates.clear();
}

// --- CAnalogOutput ---

CAnalogOutput::CAnalogOutput() = default;

CAnalogOutput::~CAnalogOutput() = default;

CAnalogOutput* CAnalogOutput::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CAnalogOutput::CopyFrom(const CAnalogOutput& other)
{
    if (&other == this)
    {
        return;
    }
    CInputOutputBase::CopyFrom(other);
    m_functionalitySelection.CopyFrom(other.m_functionalitySelection);
    m_state.CopyFrom(other.m_state);
    RemoveAllFunctionalityStates();
    for (const auto& state : other.m_functionalityStates)
    {
        AddFunctionalityState(std::make_unique<CAnalogOutputFunctionalityState>(*state));
    }
}

bool CAnalogOutput::AddFunctionalityState(std::unique_ptr<CAnalogOutputFunctionalityState> state)
{
    // The state must not be null, as its selection value is read below.
    m_functionalityStates.push_back(std::move(state));
    std::vector<std::unique_ptr<CAnalogOutputFunctionalityState>> kept;
    for (auto& held : m_functionalityStates)
    {
        // Only neighbours are compared: with 1, 2 held, a new 2 leaves 1, 2, while a new 1 gives
        // 1, 2, 1. The earlier of two equals stays.
        if (kept.empty() || held->GetSelectionValue() != kept.back()->GetSelectionValue())
        {
            kept.push_back(std::move(held));
        }
    }
    m_functionalityStates = std::move(kept);
    return true;
}

void CAnalogOutput::RemoveAllFunctionalityStates()
{
    m_functionalityStates.clear();
}
