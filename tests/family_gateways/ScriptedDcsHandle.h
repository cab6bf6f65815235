// What every scripted device command set layer of the family tests shares, whatever its objects:
// the handle's protocol stack names and settings, a statusword that follows the controlword, a
// manual clock that moves on every command, and the lock its state is kept under.
#pragma once

#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"

#include <cstdint>
#include <functional>
#include <mutex>

class CScriptedDcsHandle : public CDeviceCommandSetManager
{
public:
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override;
    bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                  CErrorInfo* errorInfo) override;
    bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                  CErrorInfo* errorInfo) override;

    // After a controlword write, the statusword the device then shows (false: unchanged).
    std::function<bool(uint16_t controlword, uint16_t& statusword)> m_controlwordEffect;
    // The manual clock moves this far on every command (0: not at all).
    CDvxManualClock* m_clock = nullptr;
    uint32_t m_millisecondsPerCommand = 0;
    CStdStr m_stackName = "ZELTO SERIAL V2";
    CStdStr m_interfaceName = "RS232";
    uint32_t m_baudrate = 115200;
    uint32_t m_timeout = 500;
    // False: reading the settings fails with 0x10000003.
    bool m_settingsReadable = true;

protected:
    explicit CScriptedDcsHandle(int32_t instanceKey);

    // Moves the manual clock by one command's time.
    void AdvanceClock();

    mutable std::recursive_mutex m_mutex;
};
