/*
 * Takes a firmware package to a programmed device on the method's thread. CheckFileFormat has to
 * pass first, because it keeps the family definition whose folder name and extensions LoadCode
 * uses to find the code file. Run loads that file, hands it to the flash object and lets
 * ProgramDevice stop, clear, download, start and reset. The method's state carries stop requests
 * into the body, and its steps, progress and result carry the outcome back.
 */
#include "firmware/download/TarvexProgramDownload.h"

#include "core/log/Log.h"
#include "core/log/LogMessageLevel.h"
#include "core/platform/MemFile.h"
#include "core/text/StringTable.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "firmware/package/DeviceFirmwareFile.h"

#include <algorithm>

namespace
{
constexpr unsigned int kLoadingCode = 14346;
constexpr unsigned int kCodeLoaded = 14361;
constexpr unsigned int kCodeNotLoaded = 14363;
constexpr const char* kDeviceName = "Device";
constexpr const char* kBinaryFiles = "\\BinaryFiles";

// The package's stream with the extension in the storage, copied into an emptied file.
bool CopyStreamByExtension(const CDeviceFirmwareFile& package, const CStdStr& storage, const CStdStr& extension,
                           CMemFile& file)
{
    // LoadCode tries two extensions on the same file, so anything left by a failed first try must
    // go before the second stream is copied.
    file.SetLength(0);
    file.SeekToBegin();
    // An empty extension counts as not found, which lets a family without that kind of code file
    // fall through to the next one.
    return !extension.empty() && package.FindStreamByExtension(storage, extension, &file);
}
} // namespace

CTarvexProgramDownload::CTarvexProgramDownload(CFirmwareDownloadMethod& method, bool recovery)
    : m_method(method), m_recovery(recovery)
{
    m_flash.SetCommunication(nullptr);
    m_flash.SetMethod(&m_method);
}

void CTarvexProgramDownload::SetCommunication(CFirmwareDownloadCommunication* communication)
{
    m_flash.SetCommunication(communication);
    m_flash.SetMethod(&m_method);
}

int CTarvexProgramDownload::IsDetected()
{
    return (m_recovery ? m_flash.IsProgramStoppedOrCleared() : m_flash.IsApplicationRunning()) ? 1 : 0;
}

int CTarvexProgramDownload::CheckFileFormat(const CStdStr& packagePath, int showMessages)
{
    if (!m_flash.CheckPackage(packagePath, showMessages != 0))
    {
        return 0;
    }
    // Copied only after a passed check, so a refused package leaves the earlier definition in
    // place.
    m_definition = m_flash.GetDefinition();
    return 1;
}

int CTarvexProgramDownload::CheckHardwareVersion(const CStdStr& packagePath, int showMessages)
{
    return m_flash.CheckHardwareVersion(packagePath, m_recovery, showMessages != 0) ? 1 : 0;
}

int CTarvexProgramDownload::CheckSoftwareVersion()
{
    return m_flash.CheckSoftwareVersion(m_recovery) ? 1 : 0;
}

int CTarvexProgramDownload::ReadDeviceVersions(uint16_t* softwareVersion, uint16_t* hardwareVersion,
                                               uint16_t* applicationNumber, uint16_t* applicationVersion)
{
    // The outputs below are stored even after a failed read, so the values start at 0 instead of
    // being undefined.
    uint16_t versions[4] = {};
    const bool read = m_flash.ReadDeviceVersions(versions[0], versions[1], versions[2], versions[3], true);
    uint16_t* outputs[] = {softwareVersion, hardwareVersion, applicationNumber, applicationVersion};
    for (int position = 0; position < 4; ++position)
    {
        // A caller passes null for a version it does not want.
        if (outputs[position] != nullptr)
        {
            *outputs[position] = versions[position];
        }
    }
    return read ? 1 : 0;
}

int CTarvexProgramDownload::KeepGoing() const
{
    return m_method.GetState() == CDvxThreadBase::kStateRunning ? 1 : 0;
}

uint32_t CTarvexProgramDownload::Run()
{
    CMemFile code(1024);
    // Cleared for each body, so the flag speaks of the latest download only.
    m_programLost = false;
    // Must come before ProgramDevice, whose KeepGoing would otherwise read 0 and turn into a stop
    // request.
    m_method.SetState(CDvxThreadBase::kStateRunning);
    m_method.ResetProgress();
    m_method.BeginCriticalPhase();
    m_method.ClearStartedSteps();
    m_method.ClearEndedSteps();
    bool success = false;
    // The stop and the clear are reached only when both calls succeed; a package without a code
    // file leaves the device's program as it was.
    if (LoadCode(code) && m_flash.LoadImage(code, false))
    {
        success = ProgramDevice(kDeviceName, &code, true);
        m_flash.ReleaseImage();
        m_method.ReArmDownloaderChecks();
        m_method.CompleteProgress();
        m_method.ReportProgress(0);
    }
    m_method.EndCriticalPhase();
    // Stored before the state turns to stopped, so that whoever waits for that state finds the
    // result in place.
    m_method.SetDownloadResult(success ? 1 : 0);
    m_method.SetState(CDvxThreadBase::kStateStopped);
    return 0;
}

bool CTarvexProgramDownload::LoadCode(CMemFile& file)
{
    m_method.AddStepStarted(LookUpStringTable(kLoadingCode));
    CDeviceFirmwareFile package;
    bool loaded = false;
    if (package.Open(m_method.GetPackagePath()))
    {
        const CStdStr folder = package.FindStoragePath(m_definition.GetFolderName());
        // Without a kept definition the folder name is empty, and whatever path was found for it
        // is refused.
        if (!folder.empty() && !m_definition.GetFolderName().empty())
        {
            const CStdStr storage = folder + kBinaryFiles;
            // The plain file is looked for only when the enciphered one could not be copied.
            loaded = CopyStreamByExtension(package, storage, m_definition.GetCipherCodeFileExtension(), file) ||
                     CopyStreamByExtension(package, storage, m_definition.GetCodeFileExtension(), file);
        }
        package.Close();
    }
    m_method.AddStepEnded(LookUpStringTable(kCodeLoaded), LookUpStringTable(kCodeNotLoaded), loaded ? 1 : 0);
    return loaded;
}

bool CTarvexProgramDownload::ProgramDevice(const CStdStr& name, CFile* image, bool reset)
{
    if (image == nullptr)
    {
        return false;
    }
    m_method.ResetProgress();
    const uint64_t length = image->GetLength();
    uint32_t stopWeight = 0;
    uint32_t clearWeight = 0;
    uint32_t startWeight = 0;
    uint32_t resetWeight = 0;
    m_flash.GetStepWeights(stopWeight, clearWeight, startWeight, resetWeight);
    if (!reset)
    {
        // A reset that will not run must not count in the total, or the progress would stay short
        // of it.
        resetWeight = 0;
    }
    // Summed in 64 bits so that four large weights cannot wrap. With weights of 40 and an image of
    // 100000 bytes the unit is 2500 and the total 40 + 40 = 80; with 30 bytes the unit is 1 and
    // the total 70.
    const uint64_t weights = uint64_t{stopWeight} + clearWeight + startWeight + resetWeight;
    // An image shorter than the steps' weights still counts one unit per byte.
    const uint64_t unit = std::max<uint64_t>(weights != 0 ? length / weights : length, 1);
    m_flash.SetProgressUnit(static_cast<uint32_t>(std::min<uint64_t>(unit, UINT32_MAX)));
    m_method.AddToTotal(static_cast<uint32_t>(std::min<uint64_t>(length / unit + weights, UINT32_MAX)));

    // The clear is sent whatever the stop gave, but the transfer needs both to succeed.
    const bool stopped = m_flash.StopProgram(name, true);
    // From the clear on the device has no program until the new one starts.
    const bool cleared = m_flash.ClearProgram(name, true);
    bool result = stopped && cleared;
    // Taken before the transfer, so a stop asked during it does not show in this value.
    const int keep = KeepGoing();
    if (result)
    {
        // The transfer runs to its end even when a stop was asked meanwhile.
        result = m_flash.DownloadProgram(name, *image);
    }
    // A stop seen before the transfer is put back as a request; the start below depends on the
    // result alone.
    if (keep == 0)
    {
        m_method.SetState(CDvxThreadBase::kStateStopRequested);
    }
    bool started = false;
    if (result)
    {
        result = m_flash.StartProgram(name, true);
        // Kept apart from the result, because a failed reset after a good start still leaves a
        // program in the device.
        started = result;
        if (result && reset)
        {
            result = m_flash.ResetProgram(name, true);
        }
    }
    // A failed transfer or start after a good clear ends here; when the clear itself failed the
    // flag stays false.
    if (cleared && !started)
    {
        m_programLost = true;
        Log(LogTypeError, CUserDefinedMessageLevel("DeviceFwDownload"),
            "The device has no running program: the download ended before the new program started. "
            "Downloading the firmware again recovers the device.");
    }
    return result;
}
