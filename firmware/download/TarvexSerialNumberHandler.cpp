/*
 * Turns a hexadecimal text into eight bytes and writes them to the device's serial number object,
 * with the running program stopped before the write and started after it. State changes are
 * requested through the program control object and then confirmed by polling the same object. The
 * object reads and writes share one last error code, so its value belongs to the latest access
 * that set it.
 */
#include "firmware/download/TarvexSerialNumberHandler.h"

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "core/text/DvxDataConversion.h"
#include "firmware/download/FirmwareDownloadCommunication.h"

namespace
{
// In CANopen this object controls a program: writing 0 stops it and 1 starts it, and the same byte
// is read back as its state.
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint8_t kProgramControlSubIndex = 1;
constexpr uint16_t kSerialNumber = 0x2100;
constexpr uint8_t kSerialNumberSubIndex = 1;
constexpr uint8_t kProgramStopped = 0;
constexpr uint8_t kProgramRunning = 1;
constexpr const char* kHexDigits = "0123456789AaBbCcDdEeFf";
} // namespace

bool CTarvexSerialNumberHandler::IsProgramState(uint8_t value)
{
    CFirmwareDownloadCommunication* communication = GetCommunication();
    uint8_t state = 0;
    // A failed read gives false just like a different state, so false does not prove that the
    // program is in another state.
    return communication != nullptr &&
           communication->ReadObject(kProgramControl, kProgramControlSubIndex, &state, 1, &m_lastErrorCode) &&
           state == value;
}

bool CTarvexSerialNumberHandler::WaitForProgramState(uint8_t value, uint32_t timeoutMs)
{
    const uint32_t start = CDvxClock::GetTickCount();
    bool matched = false;
    // With 3000 ms and a pause of 100 ms this makes about 30 reads at most; a time-out of 0 reads
    // nothing and gives false.
    while (CDvxClock::TicksSince(start) < timeoutMs)
    {
        matched = IsProgramState(value);
        if (matched)
        {
            break;
        }
        CDvxClock::Sleep(kPollPauseMs);
    }
    return matched;
}

bool CTarvexSerialNumberHandler::ParseSerialNumber(const CStdStr& text, uint64_t& value)
{
    // Takes the leading run of digits in either case: "12AB-7" gives "12AB", which becomes 0x12AB.
    const CStdStr digits = text.SpanIncluding(kHexDigits);
    // An empty span (the text starts with another character) is no serial number: it must not
    // be written as 0.
    if (!digits.empty() && CDvxDataConversion().HexTextToUInt64(digits, &value, false))
    {
        return true;
    }
    // The error code is set here because no device access takes place; UpdateSerialNumber needs it
    // to report the refused text.
    value = 0;
    m_lastErrorCode = ErrorCode::kBadParameter;
    return false;
}

int CTarvexSerialNumberHandler::WriteProgramControl(uint8_t value)
{
    CFirmwareDownloadCommunication* communication = GetCommunication();
    // 1 means that the write was accepted, not that the program has changed state, which is why
    // the callers wait afterwards.
    return communication != nullptr &&
                   communication->WriteObject(kProgramControl, kProgramControlSubIndex, &value, 1, &m_lastErrorCode)
               ? 1
               : 0;
}

int CTarvexSerialNumberHandler::WriteSerialNumber(const CStdStr& serialText)
{
    uint64_t value = 0;
    if (!ParseSerialNumber(serialText, value))
    {
        return 0;
    }
    CFirmwareDownloadCommunication* communication = GetCommunication();
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
    {
        // Low byte first, as CANopen transfers integers: 0x0102030405060708 is sent as 08 07 06 05
        // 04 03 02 01.
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return communication != nullptr &&
                   communication->WriteObject(kSerialNumber, kSerialNumberSubIndex, bytes, sizeof(bytes),
                                              &m_lastErrorCode)
               ? 1
               : 0;
}

int CTarvexSerialNumberHandler::UpdateSerialNumber(const CStdStr& serialText, uint32_t* errorCode)
{
    int result = 0;
    // The code the serial-number write left: the program-control steps after it do not hide it.
    uint32_t writeErrorCode = 0;
    // A state that cannot be read takes the other branch, where the program is neither stopped nor
    // started.
    if (IsProgramState(kProgramRunning))
    {
        WriteProgramControl(kProgramStopped);
        // Gives the stop time to take effect before the write; the return value comes from the
        // serial number write alone.
        WaitForProgramState(kProgramStopped, kStateTimeoutMs);
        result = WriteSerialNumber(serialText);
        writeErrorCode = m_lastErrorCode;
        // The program is started again whatever the write gave.
        WriteProgramControl(kProgramRunning);
        WaitForProgramState(kProgramRunning, kStateTimeoutMs);
    }
    else
    {
        result = WriteSerialNumber(serialText);
        writeErrorCode = m_lastErrorCode;
    }
    // The caller gets one general code in place of the device's own. On success, or when no code
    // was left, errorCode is not touched, so the return value is what decides.
    if (result == 0 && writeErrorCode != 0 && errorCode != nullptr)
    {
        *errorCode = ErrorCode::kSerialNumberUpdateFailed;
    }
    return result;
}
