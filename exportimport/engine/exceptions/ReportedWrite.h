// The download rules' write of one entry they claimed: made only while the run flag is set (every
// time without one); a failed write is reported against the entry in the rule's report unless the
// rule says otherwise. The result is 0 only for a failed write; a write the run flag keeps from
// being made, or one without an entry, gives 1.
#pragma once

#include <atomic>
#include <cstdint>

class CExportImportCommunicationWrapper;
class CObjectEntry;
class CParameterEntry;
class CParameterException;
class CParameterProcessBase;

int WriteReported(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CObjectEntry* entry,
                  const std::atomic<int>* runFlag, bool reportFailure = true);
int WriteReported(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CParameterEntry* entry,
                  const std::atomic<int>* runFlag, bool reportFailure = true);
// The write of an object entry as above, then one progress step of the job on from the step.
int WriteReportedStep(CParameterException& rule, CExportImportCommunicationWrapper* wrapper, CObjectEntry* entry,
                      const std::atomic<int>& runFlag, CParameterProcessBase* job, uint32_t& step);
