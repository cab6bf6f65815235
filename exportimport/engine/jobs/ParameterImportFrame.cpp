/*
 * Drives an import job from a set of flags and functions: it checks that the job is ready, renews
 * the file object, prepares the report, calls the download and passes the outcome to the messages,
 * the callback and the job's final state. The other methods are helpers for the report header, the
 * result text and the restore of defaults.
 */
#include "exportimport/engine/jobs/ParameterImportFrame.h"

#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/ParameterImport.h"
#include "exportimport/engine/jobs/ParameterJobTools.h"

void CParameterImportFrame::Run(CParameterImport& job, const SSteps& steps)
{
    // Fetched once, so the start and end messages go to the same object; null when the job's
    // thread hooks send them.
    CParameterExportImportCallback* callback = steps.callbackInBody ? job.GetCallback() : nullptr;
    if (callback != nullptr)
    {
        callback->OnStarted();
    }
    // Readiness is tested first, so the apartment is not initialized for a job that cannot run,
    // and only the else branch has to uninitialize it.
    if (!steps.ready || !CThreadBase::InitializeApartment())
    {
        // Nothing is downloaded; the run still ends.
        if (callback != nullptr)
        {
            callback->OnFinished(0, 0);
        }
        job.SetFinished(0, 0);
    }
    else
    {
        if (steps.clearMessages)
        {
            job.ClearMessages();
        }
        // Must precede initReport, which gives the report to the file object; the other way round
        // the new object would have no report.
        steps.recreateFile();
        job.ClearProcessTexts();
        job.ResetProgress();
        steps.initReport();
        const bool success = steps.download();
        // Read once after the download, so that message, callback and final state agree about the
        // stop.
        const bool stopped = *job.GetRunFlag() == 0;
        if (steps.resultMessage)
        {
            // A stopped download has not imported the file.
            AddResultMessage(job, success && !stopped);
        }
        if (callback != nullptr)
        {
            callback->OnFinished(success && !stopped ? 1 : 0, stopped ? 1 : 0);
        }
        // Unlike the callback, the job gets the download's plain result beside the stop: a stopped
        // download that returned true gives OnFinished(0, 1) but SetFinished(1, 1).
        job.SetFinished(success ? 1 : 0, stopped ? 1 : 0);
        CThreadBase::UninitializeApartment();
    }
    // Also runs for a job that was not ready, so recreateFile must be set in every case; calling
    // an empty std::function throws.
    steps.recreateFile();
    if (steps.callbackInBody)
    {
        job.SetCallback(nullptr);
    }
}

void CParameterImportFrame::AddResultMessage(CParameterImport& job, bool success)
{
    // With any other wording no text is added.
    switch (job.GetReportWording())
    {
    case CParameterExportImportManager::kWordingExportImport:
        job.AddMessage(success ? "Parameters imported" : "Failed importing parameters", success ? 1 : 0);
        break;
    case CParameterExportImportManager::kWordingUploadDownload:
        job.AddMessage(success ? "Parameters Downloaded" : "Failed Downloading Parameters", success ? 1 : 0);
        break;
    default:
        break;
    }
}

int CParameterImportFrame::RestoreDefaultParametersWithMessage(CParameterImport& job, CParameterDevice* device,
                                                               int showMessages)
{
    if (device == nullptr)
    {
        return 0;
    }
    const int restored = device->RestoreDefaultParameters(&job, showMessages);
    job.AddMessage(restored != 0 ? "Default Parameters Restored" : "Failed restoring default parameters.", restored);
    return restored;
}

void CParameterImportFrame::PrepareDeviceReport(CParameterImport& job, const CStdStr& fileText, CParameterDevice* device,
                                                CParameterFile* file)
{
    CStdStr deviceText;
    // The device is used without a null test, so a job may call this only after its ready
    // condition has confirmed one.
    device->GetCommunicationName(deviceText);
    CParameterJobTools::PrepareReport(job.GetReportHandling(), fileText, deviceText, job.GetReportTitle(), device,
                                      {file});
}
