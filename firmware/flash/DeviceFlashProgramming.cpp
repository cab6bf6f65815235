/*
 * Checks a firmware package against the device and manages a temporary communication time-out.
 * Both package checks go through OpenPackage, which has the virtual SetDefinitionFromPackage
 * choose the family row and then looks for that family's folder. The device's versions come from
 * virtual reads that fail here, so the version checks succeed only in a class that overrides them.
 * The time-out calls work as a pair around a step, with the earlier value kept in between.
 */
#include "firmware/flash/DeviceFlashProgramming.h"

#include "core/platform/MessageService.h"
#include "core/text/StringTable.h"
#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/package/DeviceFirmwareFile.h"
#include "firmware/package/FirmwareDeviceDefinitions.h"
#include "firmware/package/FirmwareInfo.h"

namespace
{
constexpr unsigned int kTextVersionHint = 1191;
constexpr unsigned int kTextHardwareIncompatible = 1192;
constexpr int kInformationMessage = 3;
} // namespace

CDeviceFlashProgramming::CDeviceFlashProgramming() = default;

CDeviceFlashProgramming::~CDeviceFlashProgramming() = default;

// Both state questions answer false at this level, so a method asking either one does not detect a
// device.
bool CDeviceFlashProgramming::IsApplicationRunning()
{
    return false;
}

bool CDeviceFlashProgramming::IsProgramStoppedOrCleared()
{
    return false;
}

CStdStr CDeviceFlashProgramming::OpenPackage(CDeviceFirmwareFile& package, const CStdStr& path)
{
    if (!package.Open(path))
    {
        return CStdStr();
    }
    // Has to precede the folder name, which comes from the definition it sets. Each opened package
    // replaces the kept definition, also with empty names when no row fits.
    SetDefinitionFromPackage(package);
    const CStdStr folderName = m_definition.GetFolderName();
    // No row for the package: it is not for this device, whatever folders it holds.
    return folderName.empty() ? CStdStr() : package.FindStoragePath(folderName);
}

bool CDeviceFlashProgramming::CheckPackage(const CStdStr& path, bool showMessages)
{
    CDeviceFirmwareFile package;
    const CStdStr folderPath = OpenPackage(package, path);
    // An empty path means that the package did not open or is not for this family; the format is
    // then not looked at and this check shows no message.
    const bool checked = !folderPath.empty() && package.CheckFormat(folderPath, showMessages);
    package.Close();
    return checked;
}

bool CDeviceFlashProgramming::CheckHardwareVersion(const CStdStr& path, bool recovery, bool showMessage)
{
    uint16_t deviceVersion = 0;
    // The device is asked before the package is opened, so an unreadable version ends the check
    // early and without a message.
    if (!(recovery ? GetRecoveryHardwareVersion(deviceVersion) : GetHardwareVersion(deviceVersion)))
    {
        return false;
    }
    CDeviceFirmwareFile package;
    const CStdStr folderPath = OpenPackage(package, path);
    CFirmwareInfo info;
    const bool headerRead = !folderPath.empty() && package.ReadHeader(folderPath, &info);
    package.Close();
    if (!headerRead)
    {
        return false;
    }
    // The versions must be equal: a device with 0x0210 refuses a header with 0x0211 as well as one
    // with 0x0200.
    if (info.GetHardwareVersion() == deviceVersion)
    {
        return true;
    }
    if (showMessage)
    {
        CStdStr hint;
        // The hint shows the version the device has, not the one in the package.
        hint.Format(LookUpStringTable(kTextVersionHint), static_cast<unsigned int>(deviceVersion));
        ShowMessage(kInformationMessage, LookUpStringTable(kTextHardwareIncompatible), hint);
    }
    return false;
}

// With 500 ms in force, a call for 3000 saves 500. A second call for 8000 without restoring first
// leaves 3000 in force and returns true; with restoring it goes back to 500, saves that again and
// sets 8000.
bool CDeviceFlashProgramming::SetTimeout(uint32_t milliseconds, bool restoreFirst)
{
    if (m_timeoutCommunication == nullptr)
    {
        return false;
    }
    if (restoreFirst && m_timeoutSet)
    {
        RestoreTimeout();
    }
    // Reached with the mark still set when no restore was asked or the restore failed. Returning
    // here keeps the changed time-out from being saved over the original one.
    if (m_timeoutSet)
    {
        return true;
    }
    uint32_t current = 0;
    // The current value is read before it is replaced, and it is saved only after both calls
    // succeed, so a failed change leaves nothing marked for restoring.
    if (!m_timeoutCommunication->GetTimeout(current) || !m_timeoutCommunication->SetTimeout(milliseconds))
    {
        return false;
    }
    m_savedTimeout = current;
    m_timeoutSet = true;
    return true;
}

bool CDeviceFlashProgramming::IsTimeoutSet() const
{
    return m_timeoutSet;
}

bool CDeviceFlashProgramming::RestoreTimeout()
{
    if (m_timeoutCommunication == nullptr)
    {
        return false;
    }
    // Nothing to undo counts as success, so a caller may restore without asking whether a change
    // was made.
    if (!m_timeoutSet)
    {
        return true;
    }
    // On failure the saved value and the mark are kept, and a later call can try again.
    if (!m_timeoutCommunication->SetTimeout(m_savedTimeout))
    {
        return false;
    }
    m_savedTimeout = 0;
    m_timeoutSet = false;
    return true;
}

bool CDeviceFlashProgramming::CheckSoftwareVersion(bool recovery)
{
    uint16_t version = 0;
    return recovery ? GetRecoverySoftwareVersion(version) : GetSoftwareVersion(version);
}

bool CDeviceFlashProgramming::ReadDeviceVersions(uint16_t& softwareVersion, uint16_t& hardwareVersion,
                                                 uint16_t& applicationNumber, uint16_t& applicationVersion,
                                                 bool recovery)
{
    if (recovery)
    {
        // The first failed read ends the chain and the later outputs are not written, so the
        // caller should set them beforehand.
        return GetRecoverySoftwareVersion(softwareVersion) && GetRecoveryHardwareVersion(hardwareVersion) &&
               GetRecoveryApplicationNumber(applicationNumber) && GetRecoveryApplicationVersion(applicationVersion);
    }
    return GetSoftwareVersion(softwareVersion) && GetHardwareVersion(hardwareVersion) &&
           GetApplicationNumber(applicationNumber) && GetApplicationVersion(applicationVersion);
}

// With all weights at 0, ProgramDevice takes the whole image length as one unit and avoids
// dividing by zero.
void CDeviceFlashProgramming::GetStepWeights(uint32_t& stop, uint32_t& clear, uint32_t& start, uint32_t& reset) const
{
    stop = 0;
    clear = 0;
    start = 0;
    reset = 0;
}

// This and the reads below fail without touching their output; callers must use the value only
// after true.
bool CDeviceFlashProgramming::GetHardwareVersion(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetRecoveryHardwareVersion(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetSoftwareVersion(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetRecoverySoftwareVersion(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetApplicationNumber(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetRecoveryApplicationNumber(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetApplicationVersion(uint16_t&)
{
    return false;
}

bool CDeviceFlashProgramming::GetRecoveryApplicationVersion(uint16_t&)
{
    return false;
}

void CDeviceFlashProgramming::SetDefinitionFromPackage(CDeviceFirmwareFile& package)
{
    // The table is a temporary that lives until this call returns, so no pointer into it may be
    // kept.
    TakeDefinition(CFirmwareDeviceDefinitions(), package);
}

void CDeviceFlashProgramming::TakeDefinition(const CFirmwareDeviceDefinitions& table, CDeviceFirmwareFile& package)
{
    const CFirmwareDeviceDefinition* found = table.FindDefinition(&package);
    // Builds a new definition from the row's three names, since the row goes away with its table.
    // No matching row gives an empty definition, which OpenPackage takes as a package for another
    // device.
    m_definition = found != nullptr ? CFirmwareDeviceDefinition(found->GetFolderName(), found->GetCodeFileName(),
                                                                 found->GetCipherCodeFileName())
                                    : CFirmwareDeviceDefinition();
    package.SetDefinition(m_definition);
}
