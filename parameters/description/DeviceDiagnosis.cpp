/*
 * Copies the diagnosis histories: the list clones them one by one, and each Clone returns a new
 * object that the list then owns.
 */
#include "parameters/description/DeviceDiagnosis.h"

#include "parameters/description/DescriptionLists.h"

CEddDeviceDiagnosisHistory::CEddDeviceDiagnosisHistory() = default;

CEddDeviceDiagnosisHistory::~CEddDeviceDiagnosisHistory() = default;

CEddDeviceDiagnosisHistory* CEddDeviceDiagnosisHistory::Clone() const
{
    return DescriptionLists::NewCopy(*this);
}

CDeviceDiagnosis::CDeviceDiagnosis() = default;

CDeviceDiagnosis::~CDeviceDiagnosis() = default;

void CDeviceDiagnosis::CopyFrom(const CDeviceDiagnosis& other)
{
    // Replaces the own histories; copying from itself changes nothing, because CloneAll compares
    // the list addresses.
    DescriptionLists::CloneAll(m_histories, other.m_histories);
}
