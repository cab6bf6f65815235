/*
 * Holds the copy and clear rules of the device errors. A copy runs from the top down:
 * CDeviceErrors clones its bitfields and histories, and a bitfield clones its single errors in
 * turn. Each level owns its elements, so a copy shares no list element with its source.
 */
#include "parameters/description/DeviceErrors.h"

#include "parameters/description/DescriptionLists.h"

// --- CEddDeviceError ---

CEddDeviceError::CEddDeviceError() = default;

CEddDeviceError::~CEddDeviceError() = default;

CEddDeviceError* CEddDeviceError::Clone() const
{
    // The fields are copied by hand here, so a new field of the class must be added or clones will
    // lose it.
    auto* clone = new CEddDeviceError();
    clone->m_bit = m_bit;
    clone->m_labels.CopyFrom(m_labels);
    clone->m_wizards = m_wizards;
    return clone;
}

// Keeps the order of the calls and does not filter duplicates. The comparison is exact: "Tuning"
// adds nothing and returns false.
bool CEddDeviceError::AddWizard(const CStdStr& type)
{
    if (type == "diagnostic")
    {
        m_wizards.push_back(kDiagnosticWizard);
        return true;
    }
    if (type == "tuning")
    {
        m_wizards.push_back(kTuningWizard);
        return true;
    }
    return false;
}

// --- CEddDeviceErrorBitfield ---

CEddDeviceErrorBitfield::CEddDeviceErrorBitfield() = default;

CEddDeviceErrorBitfield::~CEddDeviceErrorBitfield() = default;

// The caller owns the returned object; CloneAll hands it straight to a unique_ptr.
CEddDeviceErrorBitfield* CEddDeviceErrorBitfield::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

void CEddDeviceErrorBitfield::CopyFrom(const CEddDeviceErrorBitfield& other)
{
    if (&other == this)
    {
        return;
    }
    m_errorRegister.CopyFrom(other.m_errorRegister);
    m_warningMask.CopyFrom(other.m_warningMask);
    DescriptionLists::CloneAll(m_errors, other.m_errors);
}

// --- CEddDeviceErrorHistory ---

CEddDeviceErrorHistory::CEddDeviceErrorHistory() = default;

CEddDeviceErrorHistory::~CEddDeviceErrorHistory() = default;

CEddDeviceErrorHistory* CEddDeviceErrorHistory::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

// --- CDeviceErrors ---

CDeviceErrors::CDeviceErrors() = default;

CDeviceErrors::~CDeviceErrors() = default;

void CDeviceErrors::CopyFrom(const CDeviceErrors& other)
{
    // Needs no test for self-copy, as CloneAll leaves a list alone when it is its own source.
    DescriptionLists::CloneAll(m_bitfields, other.m_bitfields);
    DescriptionLists::CloneAll(m_histories, other.m_histories);
}

void CDeviceErrors::RemoveAll()
{
    m_bitfields.clear();
    m_histories.clear();
}
