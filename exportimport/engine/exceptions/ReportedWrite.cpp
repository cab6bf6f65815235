/*
 * Gives the download rules one common way to write a claimed entry and report its failure. Both
 * WriteReported overloads pass their kind of write and report to WriteEntry, which decides whether
 * to write and what to return. WriteReportedStep adds the progress step on top.
 */
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterException.h"

#include <cstdint>

namespace
{
// Shared by object and parameter entries; the two callables hold everything that differs between
// them.
template <class TEntry, class Write, class Report>
int WriteEntry(TEntry* entry, const std::atomic<int>* runFlag, bool reportFailure, Write write, Report report)
{
    if (entry == nullptr || (runFlag != nullptr && runFlag->load() == 0))
    {
        return 1;
    }
    // Stays 0 for the report when the write fails without setting a code.
    uint32_t code = 0;
    if (write(entry, &code))
    {
        return 1;
    }
    if (reportFailure)
    {
        report(entry, code);
    }
    return 0;
}
} // namespace

int WriteReported(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CObjectEntry* entry,
                  const std::atomic<int>* runFlag, bool reportFailure)
{
    return WriteEntry(
        entry, runFlag, reportFailure,
        [wrapper](CObjectEntry* object, uint32_t* code) {
            // A missing wrapper counts as a failed write and is reported as one, unlike a missing
            // entry.
            return wrapper != nullptr && wrapper->WriteObject(object, code);
        },
        [&rule](CObjectEntry* object, uint32_t code) { rule.ReportObjectError(1, object, code); });
}

int WriteReported(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CParameterEntry* entry,
                  const std::atomic<int>* runFlag, bool reportFailure)
{
    return WriteEntry(
        entry, runFlag, reportFailure,
        [wrapper](CParameterEntry* parameter, uint32_t* code) {
            return wrapper != nullptr && wrapper->WriteParameter(parameter, code);
        },
        [&rule](CParameterEntry* parameter, uint32_t code) { rule.ReportParameterError(parameter, code); });
}

int WriteReportedStep(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CObjectEntry* entry,
                      const std::atomic<int>& runFlag, CParameterProcessBase* job, uint32_t& step)
{
    const int result = WriteReported(rule, wrapper, entry, &runFlag);
    // The step is taken whatever the write did, even when it was skipped, so a step of 4 is always
    // 5 afterwards.
    CParameterException::UpdateProgress(job, ++step);
    return result;
}
