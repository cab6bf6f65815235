// CTarvexSerialNumberHandler: writes the 64-bit serial number (object 0x2100 sub 1) from its
// hexadecimal text, stopping the device's program (0x1F51 sub 1) around the write when it runs.
#pragma once

#include "firmware/download/DeviceSerialNumberHandler.h"

class CTarvexSerialNumberHandler : public CDeviceSerialNumberHandler
{
public:
    static constexpr uint32_t kStateTimeoutMs = 3000;
    static constexpr uint32_t kPollPauseMs = 100;

    // The program stopped when it runs, the serial number written, the program started again;
    // 0x10000027 when the write failed with an error code, or the text was refused.
    int UpdateSerialNumber(const CStdStr& serialText, uint32_t* errorCode) override;
    // The program control byte reads as the value.
    bool IsProgramState(uint8_t value);
    // Polls every 100 ms until the value is read or the time is up; whether the last read matched.
    bool WaitForProgramState(uint8_t value, uint32_t timeoutMs);
    // The leading hexadecimal digits of the text; a text that starts with anything else, or has
    // more than 16 significant digits, is refused (0x1000000C).
    bool ParseSerialNumber(const CStdStr& text, uint64_t& value);

private:
    int WriteProgramControl(uint8_t value);
    int WriteSerialNumber(const CStdStr& serialText);

    uint32_t m_lastErrorCode = 0;
};
