// CDeviceFlashProgramming: what every device's flash programming shares: the device's identity
// read from its object 0x1018, the checks of a firmware package against the device (the package is
// for the device's family, its header names the device's hardware version) and the time-out of the
// download communication, changed for one step and restored after it. The device-level class
// reaches no device (its identity reads fail); CTarvexFlashProgramming adds the program steps.
#pragma once

#include "core/text/StdStr.h"
#include "firmware/package/FirmwareDeviceDefinition.h"

#include <cstdint>

class CDeviceFirmwareFile;
class CFirmwareDeviceDefinitions;
class CFirmwareDownloadCommunication;
class CFirmwareDownloadMethod;

class CDeviceFlashProgramming
{
public:
    CDeviceFlashProgramming();
    virtual ~CDeviceFlashProgramming();
    CDeviceFlashProgramming(const CDeviceFlashProgramming&) = delete;
    CDeviceFlashProgramming& operator=(const CDeviceFlashProgramming&) = delete;

    virtual bool IsApplicationRunning();
    // The program status reads as stopped (0) or cleared (3).
    virtual bool IsProgramStoppedOrCleared();
    // The package opens, holds a folder of this level's families, and that folder holds what a
    // download needs.
    virtual bool CheckPackage(const CStdStr& path, bool showMessages);
    // The header of the package's folder names the device's hardware version; a different one is
    // shown as a message when asked for.
    virtual bool CheckHardwareVersion(const CStdStr& path, bool recovery, bool showMessage);
    // Puts the time-out in force (after restoring a changed one first, when asked); a changed
    // time-out still in force stays. False without a communication or when it cannot be changed.
    virtual bool SetTimeout(uint32_t milliseconds, bool restoreFirst);
    virtual bool IsTimeoutSet() const;
    // Puts the time-out in force before the change back; false without a communication or when
    // that fails (the change then stays marked).
    virtual bool RestoreTimeout();
    // The software version can be read; its value is not compared.
    virtual bool CheckSoftwareVersion(bool recovery);
    // The four versions in this order, stopping at the first that cannot be read.
    virtual bool ReadDeviceVersions(uint16_t& softwareVersion, uint16_t& hardwareVersion,
                                    uint16_t& applicationNumber, uint16_t& applicationVersion, bool recovery);
    // The progress weights of the steps other than the download; none at this level.
    virtual void GetStepWeights(uint32_t& stop, uint32_t& clear, uint32_t& start, uint32_t& reset) const;
    virtual bool GetHardwareVersion(uint16_t& version);
    virtual bool GetRecoveryHardwareVersion(uint16_t& version);
    virtual bool GetSoftwareVersion(uint16_t& version);
    virtual bool GetRecoverySoftwareVersion(uint16_t& version);
    virtual bool GetApplicationNumber(uint16_t& number);
    virtual bool GetRecoveryApplicationNumber(uint16_t& number);
    virtual bool GetApplicationVersion(uint16_t& version);
    virtual bool GetRecoveryApplicationVersion(uint16_t& version);
    // Keeps the definition of the package's family from this level's table and gives the package
    // a copy; empty names when the table has none for it.
    virtual void SetDefinitionFromPackage(CDeviceFirmwareFile& package);

    CFirmwareDeviceDefinition GetDefinition() const { return m_definition; }

protected:
    // The row of the table for the package, kept and handed to the package.
    void TakeDefinition(const CFirmwareDeviceDefinitions& table, CDeviceFirmwareFile& package);
    void SetTimeoutCommunication(CFirmwareDownloadCommunication* communication)
    {
        m_timeoutCommunication = communication;
    }

    // Takes the step texts and the progress; not owned.
    CFirmwareDownloadMethod* m_method = nullptr;

private:
    // Opens the package and gives it the definition; the storage path of the family's folder, or
    // empty when there is none.
    CStdStr OpenPackage(CDeviceFirmwareFile& package, const CStdStr& path);

    CFirmwareDeviceDefinition m_definition;
    CFirmwareDownloadCommunication* m_timeoutCommunication = nullptr;
    uint32_t m_savedTimeout = 0;
    bool m_timeoutSet = false;
};
