/*
 * Implements reset, copy and clone for digital inputs and outputs and for the direction settings
 * of a combined one. Clone makes a fresh object through NewCopy and fills it with CopyFrom, so a
 * member left out of CopyFrom is lost in clones as well. A combined input/output holds one
 * direction object for input and one for output, and both follow its Reset and CopyFrom.
 */
#include "parameters/description/DigitalInputsOutputs.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/model/ParameterEnumDataType.h"

// --- CDigitalInputOutputDirection ---

CDigitalInputOutputDirection::CDigitalInputOutputDirection()
{
    Reset();
}

CDigitalInputOutputDirection::~CDigitalInputOutputDirection() = default;

CDigitalInputOutputDirection* CDigitalInputOutputDirection::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CDigitalInputOutputDirection::Reset()
{
    m_labels.RemoveAll();
    m_value.clear();
    m_enumEntry.reset();
    m_enumEntryIDRef.clear();
    m_functionalitySelection.Clear();
}

// Stores a clone, so the caller keeps its entry; null removes the stored one. The clone is made
// before reset deletes the old entry, so even the stored entry itself may be passed.
void CDigitalInputOutputDirection::SetEnumEntry(const CParameterEnumEntry* entry)
{
    m_enumEntry.reset(entry != nullptr ? entry->Clone() : nullptr);
}

void CDigitalInputOutputDirection::CopyFrom(const CDigitalInputOutputDirection& other)
{
    if (&other == this)
    {
        return;
    }
    m_labels.CopyFrom(other.m_labels);
    m_value = other.m_value;
    // Goes through SetEnumEntry to get an own clone, as the entry is held by a unique_ptr; a
    // source without an entry clears this one.
    SetEnumEntry(other.m_enumEntry.get());
    m_enumEntryIDRef = other.m_enumEntryIDRef;
    m_functionalitySelection.CopyFrom(other.m_functionalitySelection);
}

// --- CDigitalInputOutput ---

CDigitalInputOutput::CDigitalInputOutput()
{
    Reset();
}

CDigitalInputOutput::~CDigitalInputOutput() = default;

CDigitalInputOutput* CDigitalInputOutput::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

// Resets the members of this class only; the CInputOutputBase part is left as it is.
void CDigitalInputOutput::Reset()
{
    m_mask.Clear();
    m_polarity.Clear();
    m_direction.Clear();
    m_inputDirection.Reset();
    m_outputDirection.Reset();
}

void CDigitalInputOutput::CopyFrom(const CDigitalInputOutput& other)
{
    if (&other == this)
    {
        return;
    }
    // The base part has to be copied explicitly, or clones would keep the base values of a new
    // object.
    CInputOutputBase::CopyFrom(other);
    m_mask.CopyFrom(other.m_mask);
    m_polarity.CopyFrom(other.m_polarity);
    m_direction.CopyFrom(other.m_direction);
    m_inputDirection.CopyFrom(other.m_inputDirection);
    m_outputDirection.CopyFrom(other.m_outputDirection);
}

// --- CDigitalInput and CDigitalOutput ---

CDigitalInput::CDigitalInput() = default;

CDigitalInput::~CDigitalInput() = default;

CDigitalInput* CDigitalInput::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

// Base part first, then each own member; a new member needs a line here to reach the clones.
void CDigitalInput::CopyFrom(const CDigitalInput& other)
{
    if (&other == this)
    {
        return;
    }
    CInputOutputBase::CopyFrom(other);
    m_functionalitySelection.CopyFrom(other.m_functionalitySelection);
    m_functionalityState.CopyFrom(other.m_functionalityState);
    m_polarity.CopyFrom(other.m_polarity);
    m_mask.CopyFrom(other.m_mask);
    m_state.CopyFrom(other.m_state);
}

CDigitalOutput::CDigitalOutput() = default;

CDigitalOutput::~CDigitalOutput() = default;

// The result is exactly a CDigitalOutput, so a derived class needs its own Clone to keep its type.
CDigitalOutput* CDigitalOutput::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}
