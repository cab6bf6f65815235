// CParameterJobTools: what the export, import and conversion jobs do alike around their bodies:
// the report header of a run, the device a job accepts, the device's version record, and the callback's start and end
// messages of the jobs that send them from their thread hooks.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <initializer_list>

class CParameterDevice;
class CParameterExportImportReportHandling;
class CParameterFile;
class CParameterProcessBase;

class CParameterJobTools
{
public:
    // Resets the report and heads it with the three texts, then gives it to the device (when one
    // is named) and to every file; 0 without report or with a file missing, or when the reset
    // fails, and the report is then untouched.
    static int PrepareReport(CParameterExportImportReportHandling* report, const CStdStr& fileText,
                             const CStdStr& deviceText, const CStdStr& title, CParameterDevice* device,
                             std::initializer_list<CParameterFile*> files);
    // Keeps the device in held when it is of the kind; any other device, or none, is refused (0)
    // and held stays.
    static int KeepDeviceOfKind(CParameterDevice*& held, CParameterDevice* device, const char* kind);
    // The version record of the device through its wrapper; 0 without device or wrapper.
    static int GetDeviceVersions(CParameterDevice* device, uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                 uint16_t* applicationNumber, uint16_t* applicationVersion);
    // The callback's start message, when the job has a callback.
    static int NotifyStarted(CParameterProcessBase& job);
    // The callback's end message from the job's final state (success only when not stopped),
    // then the job forgets its callback.
    static int NotifyFinished(CParameterProcessBase& job);
    // The callback's end message (success only when the result holds and the run was not
    // stopped), then the job's final state.
    static void FinishRun(CParameterProcessBase& job, int result, bool stopped);
};
