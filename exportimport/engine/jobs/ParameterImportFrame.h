// CParameterImportFrame: what the body of every import job does around its own download: the
// preparation of the run, the result message, the callback's end, the final
// state and the fresh file object afterwards. Every way out of a body leaves a final state, so a
// host waiting for the run goes on.
#pragma once

#include "core/text/StdStr.h"

#include <functional>

class CParameterDevice;
class CParameterFile;
class CParameterImport;

class CParameterImportFrame
{
public:
    struct SSteps
    {
        // The job has what it needs (device, file, template).
        bool ready = false;
        // The job clears its messages first.
        bool clearMessages = false;
        // The job tells the callback its start and end itself (it has no thread hooks).
        bool callbackInBody = false;
        // The job ends with "Parameters imported" or its failure text.
        bool resultMessage = false;
        // Deletes the job's file object and makes a fresh one.
        std::function<void()> recreateFile;
        std::function<void()> initReport;
        // The job's own download; its result.
        std::function<bool()> download;
    };

    // The whole body (the thread clears the run flag when it returns).
    static void Run(CParameterImport& job, const SSteps& steps);
    // Heads the job's report with the file text, the device's communication name and the job's
    // title, and gives the report to the device and the file.
    static void PrepareDeviceReport(CParameterImport& job, const CStdStr& fileText, CParameterDevice* device,
                                    CParameterFile* file);
    // "Parameters imported" or "Failed importing parameters", or the download wording of them;
    // nothing without a report.
    static void AddResultMessage(CParameterImport& job, bool success);
    // The device's restore of its defaults, then "Default Parameters Restored" or "Failed restoring
    // default parameters." as the job's message; the device's result, 0 without a device.
    static int RestoreDefaultParametersWithMessage(CParameterImport& job, CParameterDevice* device, int showMessages);
};
