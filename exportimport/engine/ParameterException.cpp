/*
 * Gives download rules a neutral base and the helpers they share. The collect methods here answer
 * 0 without touching the count, so a rule that claims entries has to call AddCount for its own
 * claims. Execute then moves the shared position on by that count, and the error helpers use the
 * report and wrapper lent beforehand.
 */
#include "exportimport/engine/ParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"

int CParameterException::SetOption(int)
{
    return 1;
}

// Leaves m_count as it is; ResetCount is the call that sets it to zero.
int CParameterException::Reset()
{
    return 1;
}

int CParameterException::CollectParameter(CParameterEntry*)
{
    return 0;
}

int CParameterException::CollectObject(CObjectEntry*)
{
    return 0;
}

int CParameterException::Execute(CParameterProcessBase*, uint32_t& position, const std::atomic<int>&)
{
    // Claimed entries still count as handled: with the position at 40 and 3 claims, the walk goes
    // on from 43.
    position += m_count;
    return 1;
}

int CParameterException::SetReportHandling(CParameterExportImportReportHandling* report)
{
    m_report = report;
    return 1;
}

int CParameterException::ReportObjectError(int kind, CObjectEntry* entry, uint32_t code)
{
    if (m_report == nullptr || m_wrapper == nullptr || entry == nullptr)
    {
        return 0;
    }
    CStdStr value;
    // For the other kinds no value is read, and the text goes into the record as constructed.
    if (kind == 1)
    {
        entry->GetValueText(&value);
    }
    // A write that failed without a code of the device's is recorded with the kind's code.
    const uint32_t recorded = CParameterExportImportObjectError::CodeOrCause(kind, code);
    CStdStr errorText;
    m_wrapper->GetErrorText(recorded, errorText);
    return m_report->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), entry->m_parameterName, value,
                                    recorded, errorText)
               ? 1
               : 0;
}

int CParameterException::ReportParameterError(CParameterEntry* entry, uint32_t code)
{
    return CParameterDevice::ReportParameterEntryError(m_report, m_wrapper, CParameterDevice::kObjectErrorWriting,
                                                       entry, code);
}

int CParameterException::ResetCount()
{
    m_count = 0;
    return 1;
}

int CParameterException::AddCount()
{
    ++m_count;
    return 1;
}

void CParameterException::UpdateProgress(CParameterProcessBase* job, uint32_t position)
{
    if (job != nullptr)
    {
        job->ReportProgress(position);
    }
}

int CParameterException::IsCANopenStack()
{
    CStdStr name;
    // The null test comes first because the name is asked of the wrapper. The comparison is
    // case-sensitive, so "canopen" gives 0.
    return m_wrapper != nullptr && m_wrapper->GetProtocolStackName(name) && name == "CANopen" ? 1 : 0;
}
