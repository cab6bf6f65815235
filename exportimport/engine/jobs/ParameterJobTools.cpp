/*
 * Holds static helpers without state of their own; they work on the job, device or report passed
 * in. NotifyStarted and NotifyFinished serve the two ends of a thread. NotifyFinished reads the
 * job's final state, so that state must be set before it is called, whereas FinishRun takes the
 * result as an argument and sets the state itself.
 */
#include "exportimport/engine/jobs/ParameterJobTools.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterFile.h"
#include "exportimport/engine/ParameterProcessBase.h"

int CParameterJobTools::PrepareReport(CParameterExportImportReportHandling* report, const CStdStr& fileText,
                                      const CStdStr& deviceText, const CStdStr& title, CParameterDevice* device,
                                      std::initializer_list<CParameterFile*> files)
{
    if (report == nullptr)
    {
        return 0;
    }
    // Checked in a loop of its own before the reset; with a single loop, a null second file would
    // be found only after the first had already been given the report.
    for (const CParameterFile* file : files)
    {
        if (file == nullptr)
        {
            return 0;
        }
    }
    if (!report->Reset())
    {
        return 0;
    }
    report->SetReportHeader(fileText, deviceText, title);
    if (device != nullptr)
    {
        device->SetReportHandling(report);
    }
    for (CParameterFile* file : files)
    {
        file->SetReportHandling(report);
    }
    return 1;
}

int CParameterJobTools::KeepDeviceOfKind(CParameterDevice*& held, CParameterDevice* device, const char* kind)
{
    if (device == nullptr || !device->IsKindOf(kind))
    {
        return 0;
    }
    held = device;
    return 1;
}

int CParameterJobTools::GetDeviceVersions(CParameterDevice* device, uint16_t* softwareVersion,
                                          uint16_t* hardwareVersion, uint16_t* applicationNumber,
                                          uint16_t* applicationVersion)
{
    // A missing device and a missing wrapper end alike: the answer is 0 and the caller's output
    // values are not touched.
    CExportImportCommunicationWrapper* wrapper = device != nullptr ? device->GetCommunication() : nullptr;
    return wrapper != nullptr ? wrapper->GetDeviceVersions(softwareVersion, hardwareVersion, applicationNumber,
                                                           applicationVersion, nullptr)
                              : 0;
}

int CParameterJobTools::NotifyStarted(CParameterProcessBase& job)
{
    CParameterExportImportCallback* callback = job.GetCallback();
    // The 0 of a job without a callback looks the same as a callback that answered 0.
    return callback != nullptr ? callback->OnStarted() : 0;
}

int CParameterJobTools::NotifyFinished(CParameterProcessBase& job)
{
    const int stopped = job.IsStopped();
    const int succeeded = job.IsSucceeded();
    CParameterExportImportCallback* callback = job.GetCallback();
    if (callback != nullptr)
    {
        // A stop outweighs success: succeeded 1 with stopped 1 is sent as OnFinished(0, 1).
        callback->OnFinished(succeeded != 0 && stopped == 0 ? 1 : 0, stopped);
    }
    // Done after the end message, so the job does not hold a pointer to an object the host may
    // delete once it has been told.
    job.SetCallback(nullptr);
    return 0;
}

void CParameterJobTools::FinishRun(CParameterProcessBase& job, int result, bool stopped)
{
    CParameterExportImportCallback* callback = job.GetCallback();
    if (callback != nullptr)
    {
        callback->OnFinished(result != 0 && !stopped ? 1 : 0, stopped ? 1 : 0);
    }
    // Set after the callback has returned, so whoever waits for the final state sees it only after
    // the end message. The result is passed on as it is, even when stopped.
    job.SetFinished(result, stopped ? 1 : 0);
}
