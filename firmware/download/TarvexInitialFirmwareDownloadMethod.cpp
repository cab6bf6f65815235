/*
 * Writes a firmware image through the serial boot loader on the method's own thread. Run loads the
 * code file from the package into memory, hands it to the boot loader, and DownloadImage then
 * prepares the device memory and writes the static and program blocks. Stopping works through
 * m_keep, which TakeKeep sets before a boot-loader step and AfterStep turns back into the thread
 * state. CheckFileFormat works apart from the thread and opens the package for itself.
 */
#include "firmware/download/TarvexInitialFirmwareDownloadMethod.h"

#include "core/platform/MemFile.h"
#include "core/text/StringTable.h"
#include "firmware/package/DeviceFirmwareFile.h"
#include "firmware/package/DeviceSerialBootLoader.h"
#include "firmware/package/FirmwareDeviceDefinitions.h"

#include <memory>

namespace
{
constexpr unsigned int kLoadingCode = 14346;
constexpr unsigned int kCodeLoaded = 14361;
constexpr unsigned int kCodeNotLoaded = 14363;
constexpr const char* kBinaryFiles = "\\BinaryFiles";
constexpr const char* kProgramBlocks = "P";
constexpr const char* kStaticBlocks = "S";

// A copy of the device-level row whose folder the open package holds; false when none.
bool FindDeviceDefinition(const CFirmwareFile& package, CFirmwareDeviceDefinition& definition)
{
    // The table is gone when the function returns, so the row's three names are copied out instead
    // of passing on its pointer.
    const CFirmwareDeviceDefinitions table;
    const CFirmwareDeviceDefinition* found = table.FindDefinition(&package);
    if (found == nullptr)
    {
        return false;
    }
    definition = CFirmwareDeviceDefinition(found->GetFolderName(), found->GetCodeFileName(),
                                           found->GetCipherCodeFileName());
    return true;
}
} // namespace

CTarvexInitialFirmwareDownloadMethod::CTarvexInitialFirmwareDownloadMethod()
{
    SetMethodId(kMethodId, LookUpStringTable(kNameId));
    m_bootLoader.SetCommunication(nullptr);
    m_bootLoader.SetMethod(this);
}

CTarvexInitialFirmwareDownloadMethod::~CTarvexInitialFirmwareDownloadMethod()
{
    // The body uses the boot loader: it ends before that goes.
    Stop();
}

int CTarvexInitialFirmwareDownloadMethod::SetCommunication(CFirmwareDownloadCommunication* communication)
{
    CDeviceInitialFirmwareDownloadMethod::SetCommunication(communication);
    // The boot loader is given the pointer separately from the base class, so both have to be
    // updated together.
    m_bootLoader.SetCommunication(communication);
    return 1;
}

int CTarvexInitialFirmwareDownloadMethod::CheckFileFormat(const CStdStr& packagePath, int showMessages)
{
    // Declared outside the inner block because it is needed after the package object has been
    // destroyed.
    CFirmwareDeviceDefinition definition;
    {
        CDeviceFirmwareFile package;
        if (!package.Open(packagePath))
        {
            return 0;
        }
        // The result is kept until after the close, so the package is closed whether or not a row
        // was found.
        const bool found = FindDeviceDefinition(package, definition);
        // The check opens the package itself.
        package.Close();
        if (!found)
        {
            return 0;
        }
    }
    return CDeviceSerialBootLoader().CheckFirmwarePackage(packagePath, definition, showMessages);
}

int CTarvexInitialFirmwareDownloadMethod::RemoveMemoryProtection()
{
    if (!m_bootLoader.SetBootPortMode())
    {
        return 0;
    }
    // The outcome is held back so that the port mode is restored after a failure too.
    const bool removed = m_bootLoader.RemoveProtection(kUnprotectWaitMs, nullptr);
    m_bootLoader.RestorePortMode();
    return removed ? 1 : 0;
}

bool CTarvexInitialFirmwareDownloadMethod::LoadProgramCode(CMemFile& file)
{
    AddStepStarted(LookUpStringTable(kLoadingCode));
    CTarvexFirmwareFile package;
    bool loaded = false;
    if (package.Open(GetPackagePath()))
    {
        // The row goes into the member, which supplies both the folder and the code file name
        // below.
        if (FindDeviceDefinition(package, m_definition))
        {
            package.SetDefinition(m_definition);
            const CStdStr storage = package.FindStoragePath(m_definition.GetFolderName()) + kBinaryFiles;
            // Emptied and rewound first, so the code starts at position 0 with nothing left over
            // from earlier content.
            file.SetLength(0);
            file.SeekToBegin();
            loaded = package.ReadStream(storage, m_definition.GetCodeFileName(), &file);
        }
        package.Close();
    }
    // Reached on every path, so a step that was started is also ended, with the matching text.
    AddStepEnded(LookUpStringTable(kCodeLoaded), LookUpStringTable(kCodeNotLoaded), loaded ? 1 : 0);
    return loaded;
}

const std::atomic<int>* CTarvexInitialFirmwareDownloadMethod::TakeKeep()
{
    // The flag is derived from the thread state each time: once a stop is requested, the next step
    // starts with 0. The pointer is to a const value, so the boot loader gets it for reading.
    m_keep.store(GetState() == kStateRunning ? 1 : 0);
    return &m_keep;
}

void CTarvexInitialFirmwareDownloadMethod::AfterStep()
{
    // A 0 here means the step began without permission or lost it on the way. Recording that in
    // the state carries the stop over to the next TakeKeep.
    if (m_keep.load() == 0)
    {
        SetState(kStateStopRequested);
    }
}

bool CTarvexInitialFirmwareDownloadMethod::DownloadBlocks(const CSerialBootLoader::BlockList& blocks,
                                                          const CStdStr& kind)
{
    const bool written = m_bootLoader.DownloadBlocks(blocks, CSerialBootLoader::BlockKindText(kind), TakeKeep());
    AfterStep();
    return written;
}

bool CTarvexInitialFirmwareDownloadMethod::DownloadImage()
{
    CSerialBootLoader::BlockList programBlocks;
    CSerialBootLoader::BlockList staticBlocks;
    bool ok = m_bootLoader.GetBlocks(kProgramSubImage, kProgramBlocks, programBlocks);
    // GetBlocks stands left of the && so that the program and static lists are both fetched even
    // if the first call failed.
    ok = m_bootLoader.GetBlocks(kStaticSubImage, kStaticBlocks, staticBlocks) && ok;
    // The total has to be complete before the first block is written: static blocks of 3000 and
    // program blocks of 5000 give 8000.
    ResetProgress();
    uint32_t length = 0;
    CSerialBootLoader::GetBlockListLength(staticBlocks, length);
    AddToTotal(length);
    // Reset so that a call which writes no length adds 0 and not the static length again.
    length = 0;
    CSerialBootLoader::GetBlockListLength(programBlocks, length);
    AddToTotal(length);
    ok = ok && m_bootLoader.SetBootPortMode();
    // AfterStep belongs inside the condition, because m_keep has a current value only after
    // TakeKeep.
    if (ok)
    {
        ok = m_bootLoader.PrepareMemory(kUnprotectWaitMs, TakeKeep());
        AfterStep();
    }
    // From here a failure skips the later writes and the disconnect, and is returned as the
    // result.
    ok = ok && DownloadBlocks(staticBlocks, kStaticBlocks);
    ok = ok && DownloadBlocks(programBlocks, kProgramBlocks);
    if (ok)
    {
        ok = m_bootLoader.Disconnect(TakeKeep());
        AfterStep();
    }
    return ok;
}

uint32_t CTarvexInitialFirmwareDownloadMethod::Run()
{
    CMemFile code(1024);
    // This has to precede the boot-loader steps: TakeKeep would otherwise find another state and
    // give them a 0.
    SetState(kStateRunning);
    ResetProgress();
    BeginCriticalPhase();
    ClearStartedSteps();
    ClearEndedSteps();
    bool ok = LoadProgramCode(code) && m_bootLoader.LoadImage(code, nullptr);
    if (ok)
    {
        ok = DownloadImage();
        // This cleanup runs whether or not the download succeeded, and the re-armed checks make
        // the next attempt go through them again.
        m_bootLoader.ReleaseImage();
        m_bootLoader.RestorePortMode();
        ReArmDownloaderChecks();
        CompleteProgress();
        ReportProgress(0);
    }
    // Outside the condition, so the critical phase also ends when loading failed.
    EndCriticalPhase();
    // Set while the thread still counts as running; after the next line GetDownloadState falls
    // back to the factory's stored state.
    SetDownloadResult(ok ? 1 : 0);
    SetState(kStateStopped);
    // The thread's return value is 0 for failures too; the outcome travels through
    // SetDownloadResult.
    return 0;
}

int CTarvexInitialFirmwareDownloadMethod::OnThreadInit()
{
    return NotifyDownloadStarted();
}

int CTarvexInitialFirmwareDownloadMethod::OnThreadExit()
{
    return NotifyDownloadResult();
}
