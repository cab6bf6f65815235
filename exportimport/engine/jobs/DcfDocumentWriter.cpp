#include "exportimport/engine/jobs/DcfDocumentWriter.h"

#include "exportimport/formats/dcf/DcfParameterFile.h"

#include <functional>

int CDcfDocumentWriter::WriteDocument(CDcfParameterFile& file, const SRecords& records,
                                      const std::atomic<int>* runFlag)
{
    file.DeleteDocument();
    using Step = std::function<int()>;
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
    for (const Step& step : steps)
    {
        if (runFlag == nullptr || *runFlag == 0 || step() == 0)
        {
            return 0;
        }
    }
    return runFlag != nullptr && *runFlag != 0 ? 1 : 0;
}
