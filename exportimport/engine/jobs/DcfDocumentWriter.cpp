/*
 * Builds a whole DCF document in memory from records that the caller has filled; storing it is
 * left to the caller.
 */
#include "exportimport/engine/jobs/DcfDocumentWriter.h"

#include "exportimport/engine/jobs/JobSteps.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"

int CDcfDocumentWriter::WriteDocument(CDcfParameterFile& file, const SRecords& records,
                                      const std::atomic<int>* runFlag)
{
    // The old document goes before the flag is checked, so even a call with a null flag leaves the
    // file without it.
    file.DeleteDocument();
    if (runFlag == nullptr)
    {
        return 0;
    }
    using Step = CJobSteps::Step;
    // The document must exist before a section can be written, so its creation comes first. After
    // a failure the file may hold a partial document, which the result 0 marks as not to be
    // stored.
    const Step steps[] = {
        [&] { return file.CreateDocument(); },
        [&] { return file.WriteBannerComments(); },
        [&] { return file.WriteFileInfoSection(records.fileInfo); },
        [&] { return file.WriteToolInfosSection(records.toolInfos); },
        [&] { return file.WriteCommentsSection(records.comments); },
        [&] { return file.WriteDeviceInfoSection(records.deviceInfo, runFlag); },
        [&] { return file.WriteDeviceCommissioningSection(records.commissioning); },
        [&] { return file.WriteDummyUsageSection(records.dummyUsage, runFlag); },
        [&] { return file.WriteObjectLists(records.dictionary, runFlag); },
    };
    // A document that a stop left unfinished is not one.
    return CJobSteps::Run(steps, *runFlag) && *runFlag != 0 ? 1 : 0;
}
