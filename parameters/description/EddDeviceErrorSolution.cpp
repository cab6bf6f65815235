/*
 * Turns a wizard type text into a number and keeps it with the uniqueIDs of enumeration entries;
 * copying is deleted, so Clone duplicates both for its caller.
 */
#include "parameters/description/EddDeviceErrorSolution.h"

CEddDeviceErrorSolution::CEddDeviceErrorSolution() = default;

CEddDeviceErrorSolution::~CEddDeviceErrorSolution() = default;

CEddDeviceErrorSolution* CEddDeviceErrorSolution::Clone() const
{
    auto* clone = new CEddDeviceErrorSolution();
    clone->m_wizardKind = m_wizardKind;
    clone->m_enumEntries = m_enumEntries;
    return clone;
}

void CEddDeviceErrorSolution::SetWizardKind(const CStdStr& type)
{
    m_wizardKind = type == "diagnostic" ? kDiagnosticWizard : type == "tuning" ? kTuningWizard : kNoWizard;
}
