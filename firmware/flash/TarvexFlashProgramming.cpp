/*
 * Stops, clears, writes, starts and resets a device's program through its object dictionary while
 * moving a download method's progress. Each step runs between BeginStep, which records the start
 * and checks that method and communication are set, and EndStep, which restores the time-out and
 * records the result. Stop, start and reset write a control byte and then poll the program status,
 * which alone decides their result. Progress counts milliseconds in the waits and blocks of
 * m_progressUnit bytes in the download: ReportProgress carries the running part, and AddDone books
 * it when a phase ends.
 */
#include "firmware/flash/TarvexFlashProgramming.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/log/LogMessageLevel.h"
#include "core/platform/DvxClock.h"
#include "core/platform/File.h"
#include "core/platform/MemFile.h"
#include "core/platform/ProgressBarThread.h"
#include "core/text/StringTable.h"
#include "firmware/code/VbnFile.h"
#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "firmware/flash/MethodProgressBudget.h"
#include "firmware/package/FirmwareDeviceDefinitions.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr uint16_t kProgramData = 0x1F50;
constexpr uint16_t kProgramControl = 0x1F51;
constexpr uint8_t kProgramSubIndex = 1;
constexpr uint16_t kIdentity = 0x1018;
constexpr uint8_t kProductCode = 2;
constexpr uint8_t kRevisionNumber = 3;
constexpr uint16_t kStatusword = 0x6041;

// The weights are milliseconds of waiting, so that time spent can be booked as progress: the
// start's 10000 is the 2000 ms pause plus the 8000 ms first wait. A wait and its weight must
// change together.
constexpr uint32_t kStopWeight = 10000;
constexpr uint32_t kClearWeight = 20000;
constexpr uint32_t kStartWeight = 10000;
constexpr uint32_t kResetWeight = 10000;

// The time-outs of the communication during the steps.
constexpr uint32_t kStopTimeoutMs = 100;
constexpr uint32_t kClearTimeoutMs = 20000;
constexpr uint32_t kDownloadTimeoutMs = 10000;
constexpr uint32_t kStartTimeoutMs = 50;

constexpr uint32_t kStopWaitMs = 10000;
// A start or reset: the wait after the command, the first and the second status wait.
constexpr uint32_t kStartPauseMs = 2000;
constexpr uint32_t kStartWaitMs = 8000;
constexpr uint32_t kStartRetryWaitMs = 10000;
// The retry of a stop, start or reset adds this much to the total.
constexpr uint32_t kRetryWeight = 10000;

constexpr uint32_t kFillStepMs = 1;
constexpr uint32_t kFillStepUnits = 80;
constexpr uint32_t kWaitStepMs = 25;

const CUserDefinedMessageLevel& DownloadLevel()
{
    static const CUserDefinedMessageLevel level("DeviceFwDownload");
    return level;
}

// Each byte is widened before its shift, because a promoted int would take a top byte of 0x80 or
// more into its sign bit. The bytes 34 12 78 56 (hex) give 0x56781234.
uint32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

CStdStr StepText(unsigned int id, const CStdStr& name)
{
    CStdStr text;
    FormatWithString(text, LookUpStringTable(id), name);
    return text;
}
} // namespace

// The string-table ids of a step's started, succeeded and failed texts.
struct CTarvexFlashProgramming::SStepTexts
{
    unsigned int started;
    unsigned int succeeded;
    unsigned int failed;
};

CTarvexFlashProgramming::CTarvexFlashProgramming() = default;

// Defined here, where CVbnFile is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete the image.
CTarvexFlashProgramming::~CTarvexFlashProgramming() = default;

int CTarvexFlashProgramming::SetCommunication(CFirmwareDownloadCommunication* communication)
{
    m_communication = communication;
    SetTimeoutCommunication(communication);
    return 1;
}

int CTarvexFlashProgramming::SetMethod(CFirmwareDownloadMethod* method)
{
    m_method = method;
    return 1;
}

bool CTarvexFlashProgramming::LoadImage(CMemFile& file, bool decrypt)
{
    // The earlier image is gone before the new file is read. After a failed load GetImage answers
    // the new object, not null, so only the returned bool tells whether the load worked.
    m_image = std::make_unique<CVbnFile>();
    return m_image->Load(file, decrypt);
}

int CTarvexFlashProgramming::ReleaseImage()
{
    m_image.reset();
    return 1;
}

void CTarvexFlashProgramming::SetProgressUnit(uint32_t unit)
{
    // The unit divides byte counts in the download, so it must not become 0.
    m_progressUnit = std::max<uint32_t>(unit, 1);
}

// After a false answer the caller returns at once without EndStep: without a method nothing can be
// recorded, and without a communication the failed end is already recorded here.
bool CTarvexFlashProgramming::BeginStep(const SStepTexts& texts, const CStdStr& name)
{
    if (m_method == nullptr)
    {
        return false;
    }
    m_method->AddStepStarted(StepText(texts.started, name));
    if (m_communication == nullptr)
    {
        m_method->AddStepEnded(StepText(texts.succeeded, name), StepText(texts.failed, name), 0);
        return false;
    }
    return true;
}

// Once BeginStep has answered true, each way out of a step goes through here, also when SetTimeout
// failed; a plain return would leave the step without an end text. BeginStep has already checked
// m_method.
bool CTarvexFlashProgramming::EndStep(const SStepTexts& texts, const CStdStr& name, bool result)
{
    RestoreTimeout();
    m_method->AddStepEnded(StepText(texts.succeeded, name), StepText(texts.failed, name), result ? 1 : 0);
    return result;
}

bool CTarvexFlashProgramming::WriteControl(uint8_t control)
{
    uint32_t code = 0;
    return m_communication->WriteObject(kProgramControl, kProgramSubIndex, &control, 1, &code) != 0;
}

bool CTarvexFlashProgramming::StopProgram(const CStdStr& name, bool fill)
{
    static constexpr SStepTexts kTexts{14369, 14357, 14358};
    if (!BeginStep(kTexts, name))
    {
        return false;
    }
    if (!SetTimeout(kStopTimeoutMs, true))
    {
        return EndStep(kTexts, name, false);
    }
    // The write's result is not used: the status read back decides whether the program stopped.
    WriteControl(kControlStop);
    bool stopped = WaitForProgramStatus(kStatusStopped, kStopWaitMs, fill);
    if (!stopped)
    {
        // A program that reports cleared (3) does not match stopped (0) and uses up the first
        // 10000 ms; the second wait accepts it. Those 10000 units are booked by then, so the total
        // must grow for the second wait.
        m_method->AddToTotal(kRetryWeight);
        stopped = WaitForProgramStatus(kStatusCleared, kStopWaitMs, fill);
    }
    return EndStep(kTexts, name, stopped);
}

bool CTarvexFlashProgramming::ClearProgram(const CStdStr& name, bool fill)
{
    static constexpr SStepTexts kTexts{14338, 14348, 14349};
    if (!BeginStep(kTexts, name))
    {
        return false;
    }
    if (!SetTimeout(kClearTimeoutMs, true))
    {
        return EndStep(kTexts, name, false);
    }
    // A second thread moves the progress while this one is held up in the write. The budget is
    // declared first so that it is destroyed last, after the thread object that was given its
    // address.
    CMethodProgressBudget budget(*m_method);
    CProgressBarThread progress;
    progress.StartTiming(&budget, kClearWeight);
    const bool written = WriteControl(kControlClear);
    // Timing must end before the remainder is worked out, because the thread books its own time
    // through the budget. The cap at 20000 keeps the unsigned subtractions below from wrapping.
    progress.StopTiming();
    const uint32_t elapsed = std::min(progress.GetElapsed(), kClearWeight);
    // With fill, an answer after 3000 ms leaves 17000 units to run through quickly, while a write
    // that failed after 500 ms leaves 19500 ms that are really waited.
    if (written && fill)
    {
        if (elapsed < kClearWeight)
        {
            FillProgress(kClearWeight - elapsed);
        }
        else
        {
            m_method->AddDone(0);
            m_method->ReportProgress(0);
        }
    }
    else if (!written && fill && elapsed < kClearWeight)
    {
        // The erase may outlast the write's answer: its time is waited out.
        WaitWithProgress(kClearWeight - elapsed);
    }
    // A clear whose write is not answered counts as done.
    return EndStep(kTexts, name, true);
}

bool CTarvexFlashProgramming::DownloadProgram(const CStdStr& name, CFile& codeFile)
{
    static constexpr SStepTexts kTexts{14339, 14350, 14351};
    if (!BeginStep(kTexts, name))
    {
        return false;
    }
    if (!SetTimeout(kDownloadTimeoutMs, false))
    {
        return EndStep(kTexts, name, false);
    }
    std::vector<uint8_t> data;
    try
    {
        const uint64_t length = codeFile.GetLength();
        // TransferProgram counts in 32 bits; the cast there would cut a longer length down and
        // pass the file off as a shorter one.
        if (length > std::numeric_limits<uint32_t>::max())
        {
            return EndStep(kTexts, name, false);
        }
        // The whole file is read into memory first, so that a read error ends the step before any
        // program data reaches the device.
        data.resize(static_cast<size_t>(length));
        codeFile.SeekToBegin();
        if (codeFile.Read(data.data(), data.size()) != data.size())
        {
            return EndStep(kTexts, name, false);
        }
    }
    catch (const CFileException&)
    {
        return EndStep(kTexts, name, false);
    }
    const bool transferred = TransferProgram(data);
    // TransferProgram only reports a running count, so the units are booked here, after a failure
    // as well. At a unit of 4, 600 bytes book 150 units.
    m_method->AddDone(static_cast<uint32_t>(data.size()) / m_progressUnit);
    m_method->ReportProgress(0);
    return EndStep(kTexts, name, transferred);
}

bool CTarvexFlashProgramming::TransferProgram(const std::vector<uint8_t>& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    uint32_t code = 0;
    if (length <= kExpeditedBytes)
    {
        const bool written = m_communication->WriteObject(kProgramData, kProgramSubIndex, data.data(), length, &code);
        m_method->ReportProgress(length / m_progressUnit);
        return written;
    }
    if (!m_communication->InitiateSegmentedWrite(kProgramData, kProgramSubIndex, length))
    {
        return false;
    }
    // 600 bytes go as 255, 255 and 90 with toggles 0, 1 and 0, and only the 90 carries the last
    // flag. If the device takes just 100 of the first 255, the next segment offers 100: the size
    // follows what was taken and does not grow again.
    uint32_t sent = 0;
    uint32_t size = std::min(length, kSegmentBytes);
    int toggle = 0;
    bool last = length <= size;
    while (sent < length)
    {
        CDvxClock::Sleep(0);
        uint32_t written = 0;
        if (!m_communication->SegmentedWrite(toggle, last ? 1 : 0, data.data() + sent, size, written))
        {
            return false;
        }
        // The device's count is checked before it moves the cursor: none taken would never end
        // the transfer, more than were sent would skip bytes or run past the data.
        if (written == 0 || written > size)
        {
            return false;
        }
        sent += written;
        const uint32_t remaining = length - sent;
        size = std::min({remaining, written, kSegmentBytes});
        last = remaining <= size;
        toggle ^= 1;
        m_method->ReportProgress(sent / m_progressUnit);
    }
    return true;
}

bool CTarvexFlashProgramming::StartProgram(const CStdStr& name, bool fill)
{
    static constexpr SStepTexts kTexts{14368, 14355, 14356};
    if (!BeginStep(kTexts, name))
    {
        return false;
    }
    if (!SetTimeout(kStartTimeoutMs, true))
    {
        return EndStep(kTexts, name, false);
    }
    return EndStep(kTexts, name, WaitForRunning(kControlStart, true, fill));
}

bool CTarvexFlashProgramming::ResetProgram(const CStdStr& name, bool fill)
{
    static constexpr SStepTexts kTexts{14364, 14353, 14354};
    if (!BeginStep(kTexts, name))
    {
        return false;
    }
    if (!SetTimeout(kStartTimeoutMs, true))
    {
        return EndStep(kTexts, name, false);
    }
    return EndStep(kTexts, name, WaitForRunning(kControlReset, false, fill));
}

// The results of the control writes are not looked at; the running status decides. The pause and
// the first wait use up the step's weight of 10000, so the total grows by 10000 for the second
// wait. A start repeats its command before that wait, while a reset only goes on polling.
bool CTarvexFlashProgramming::WaitForRunning(uint8_t control, bool writeAgain, bool fill)
{
    WriteControl(control);
    // No status is read during the pause: a program still running from before a reset would also
    // read 1 and could pass as already restarted.
    WaitWithProgress(kStartPauseMs);
    if (WaitForProgramStatus(kStatusRunning, kStartWaitMs, fill))
    {
        return true;
    }
    m_method->AddToTotal(kRetryWeight);
    if (writeAgain)
    {
        WriteControl(control);
    }
    return WaitForProgramStatus(kStatusRunning, kStartRetryWaitMs, fill);
}

// With a pause of 100 ms after each read, five matches take about 500 ms; of a 10000 ms wait, fill
// then runs through the other 9500 units. A null communication counts as a failed read and the
// wait lasts its full time, but the method must be set, since progress goes to it untested.
bool CTarvexFlashProgramming::WaitForProgramStatus(uint8_t status, uint32_t timeoutMs, bool fill)
{
    const bool logging = IsLogEnabled(LogTypeInfo, DownloadLevel());
    if (logging)
    {
        CStdStr line;
        line.Format("WaitForProgramStatus 0x%.2X", static_cast<unsigned int>(status));
        Log(LogTypeInfo, DownloadLevel(), line);
    }
    const uint32_t start = CDvxClock::GetTickCount();
    uint32_t elapsed = 0;
    int count = 0;
    bool reached = false;
    while (elapsed < timeoutMs)
    {
        reached = false;
        uint8_t actual = 0;
        uint32_t code = 0;
        if (m_communication != nullptr &&
            m_communication->ReadObject(kProgramControl, kProgramSubIndex, &actual, 1, &code))
        {
            if (logging)
            {
                CStdStr line;
                line.Format("Success ActualStatus 0x%.2X (Time %i, Count %i)", static_cast<unsigned int>(actual),
                            static_cast<int>(elapsed), count);
                Log(LogTypeInfo, DownloadLevel(), line);
            }
            // This code ends the wait at once, whatever status value was read and without five
            // matches. It counts only in a wait for running; waits for stopped or cleared go by
            // the value alone.
            if (status == kStatusRunning && code == ErrorCode::kNoLogicSupplyVoltage)
            {
                reached = true;
            }
            else if (actual == status)
            {
                ++count;
                reached = count >= kMatchingReads;
            }
            else
            {
                count = 0;
            }
        }
        else if (logging)
        {
            CStdStr line;
            line.Format("Failed ActualStatus (Time %i)", static_cast<int>(elapsed));
            Log(LogTypeInfo, DownloadLevel(), line);
        }
        CDvxClock::Sleep(kPollPauseMs);
        elapsed = CDvxClock::TicksSince(start);
        // Time running out on the same pass does not undo a match, because reached is kept and
        // answered. The cap keeps the booked units within the time allowed.
        if (elapsed >= timeoutMs)
        {
            elapsed = timeoutMs;
            break;
        }
        m_method->ReportProgress(elapsed);
        if (reached)
        {
            break;
        }
    }
    // The running part becomes done units here; reporting 0 afterwards keeps the same time from
    // counting twice.
    m_method->AddDone(elapsed);
    m_method->ReportProgress(0);
    if (fill && elapsed < timeoutMs)
    {
        FillProgress(timeoutMs - elapsed);
    }
    return reached;
}

// Runs through 80 units per pause of 1 ms: 9500 units take 118 steps up to 9440, and the report
// after the loop covers the last 60.
void CTarvexFlashProgramming::FillProgress(uint32_t remainder)
{
    if (remainder == 0)
    {
        return;
    }
    for (uint32_t current = kFillStepUnits; current < remainder; current += kFillStepUnits)
    {
        CDvxClock::Sleep(kFillStepMs);
        m_method->ReportProgress(current);
    }
    m_method->ReportProgress(remainder);
    m_method->AddDone(remainder);
    m_method->ReportProgress(0);
}

// Books the remainder and not the measured time, since the last 25 ms pause can overshoot: 2000 ms
// count as 2000 even if 2015 have passed.
void CTarvexFlashProgramming::WaitWithProgress(uint32_t remainder)
{
    const uint32_t start = CDvxClock::GetTickCount();
    for (;;)
    {
        CDvxClock::Sleep(kWaitStepMs);
        const uint32_t elapsed = CDvxClock::TicksSince(start);
        if (elapsed >= remainder)
        {
            break;
        }
        m_method->ReportProgress(elapsed);
    }
    m_method->AddDone(remainder);
    m_method->ReportProgress(0);
}

// Only the success of the read counts; the value of the statusword is not looked at.
bool CTarvexFlashProgramming::IsApplicationRunning()
{
    uint8_t statusword[2] = {};
    uint32_t code = 0;
    return m_communication != nullptr &&
           m_communication->ReadObject(kStatusword, 0, statusword, sizeof(statusword), &code) != 0;
}

bool CTarvexFlashProgramming::IsProgramStoppedOrCleared()
{
    // The start value must match neither status, as 0 would already mean stopped.
    uint8_t status = 0xFF;
    uint32_t code = 0;
    return m_communication != nullptr &&
           m_communication->ReadObject(kProgramControl, kProgramSubIndex, &status, 1, &code) != 0 &&
           (status == kStatusStopped || status == kStatusCleared);
}

void CTarvexFlashProgramming::GetStepWeights(uint32_t& stop, uint32_t& clear, uint32_t& start, uint32_t& reset) const
{
    stop = kStopWeight;
    clear = kClearWeight;
    start = kStartWeight;
    reset = kResetWeight;
}

// Cuts one half out of the four-byte entry: 0x56781234 has the high word 0x5678 and the low word
// 0x1234. After a failed read value is untouched, so callers must test the answer first.
bool CTarvexFlashProgramming::ReadIdentityWord(uint8_t subIndex, EWord word, uint16_t& value)
{
    uint8_t bytes[4] = {};
    uint32_t code = 0;
    if (m_communication == nullptr ||
        !m_communication->ReadObject(kIdentity, subIndex, bytes, sizeof(bytes), &code))
    {
        return false;
    }
    const uint32_t number = LittleEndian32(bytes);
    value = static_cast<uint16_t>(word == EWord::High ? number >> 16 : number);
    return true;
}

// Each identity entry packs two numbers: the product code holds the hardware version above the
// application number, the revision number the software version above the application version. The
// recovery getters read the same halves as their counterparts.
bool CTarvexFlashProgramming::GetHardwareVersion(uint16_t& version)
{
    return ReadIdentityWord(kProductCode, EWord::High, version);
}

bool CTarvexFlashProgramming::GetRecoveryHardwareVersion(uint16_t& version)
{
    return ReadIdentityWord(kProductCode, EWord::High, version);
}

bool CTarvexFlashProgramming::GetSoftwareVersion(uint16_t& version)
{
    return ReadIdentityWord(kRevisionNumber, EWord::High, version);
}

bool CTarvexFlashProgramming::GetRecoverySoftwareVersion(uint16_t& version)
{
    return ReadIdentityWord(kRevisionNumber, EWord::High, version);
}

bool CTarvexFlashProgramming::GetApplicationNumber(uint16_t& number)
{
    return ReadIdentityWord(kProductCode, EWord::Low, number);
}

bool CTarvexFlashProgramming::GetRecoveryApplicationNumber(uint16_t& number)
{
    return ReadIdentityWord(kProductCode, EWord::Low, number);
}

bool CTarvexFlashProgramming::GetApplicationVersion(uint16_t& version)
{
    return ReadIdentityWord(kRevisionNumber, EWord::Low, version);
}

bool CTarvexFlashProgramming::GetRecoveryApplicationVersion(uint16_t& version)
{
    return ReadIdentityWord(kRevisionNumber, EWord::Low, version);
}

void CTarvexFlashProgramming::SetDefinitionFromPackage(CDeviceFirmwareFile& package)
{
    // Only the row of the device's own family counts: a program of another family would pass the
    // checks, clear the device's program and then be refused by the device. A device whose name
    // cannot be read has no row.
    CStdStr deviceName;
    if (m_communication == nullptr || !m_communication->GetDeviceName(deviceName))
    {
        deviceName.clear();
    }
    CFirmwareTarvexDefinitions table;
    table.KeepDevice(deviceName);
    TakeDefinition(table, package);
}
