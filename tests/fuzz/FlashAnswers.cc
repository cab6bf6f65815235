// Fuzz target: the flash programming against device answers taken from the input. The first
// bytes choose the code file's length, the progress unit and the fill flag; then each program
// status read, control write, time-out write and segment of the program data takes its answer
// (success, status, the "No logic supply voltage" code, the written count: honest, short, none or
// too many) from the next input byte. Every step ends (a manual clock runs the waits at once); the
// program data the device took is the code file's start, in order, sent in segments of 1 to 255
// bytes that stand in the code file at the cursor; with fill and every time-out written, the
// progress ends at 1000 per mille and never passes it.
#include "core/platform/DvxClock.h"
#include "core/platform/MemFile.h"
#include "firmware/download/FirmwareDownloadCallback.h"
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
constexpr size_t kMostCodeBytes = 2000;

class CInputCommunication : public CFlashAnswerCommunication
{
public:
    explicit CInputCommunication(CFuzzInput& input) : m_input(input) {}

    bool m_timeoutRefused = false;

protected:
    SStatusAnswer NextStatus() override
    {
        const uint8_t b = m_input.Next();
        return {(b & 0x80) == 0, static_cast<uint8_t>(b & 0x03), (b & 0x40) != 0 ? 0x10000025u : 0u};
    }
    SSegmentAnswer NextSegment(uint32_t size) override
    {
        const uint8_t b = m_input.Next();
        switch (b >> 6)
        {
        case 0:
            return {true, -1};
        case 1:
            return {true, b & 0x3F};
        case 2:
            return {true, static_cast<long>(size) + (b & 0x3F)};
        default:
            return {false, -1};
        }
    }
    bool NextControlResult() override { return (m_input.Next() & 0x80) == 0; }
    bool NextTimeoutWriteResult() override
    {
        const bool ok = m_input.Next() != 0xFF;
        m_timeoutRefused = m_timeoutRefused || !ok;
        return ok;
    }

private:
    CFuzzInput& m_input;
};

// The largest and the last per mille reported (the clear reports from its progress thread).
class CProgressWatch : public CFirmwareDownloadCallback
{
public:
    int OnDownloadStarted() override { return 1; }
    int OnDownloadFinished(int) override { return 1; }
    int OnCriticalPhaseBegin() override { return 1; }
    int OnCriticalPhaseEnd() override { return 1; }
    int OnStepStarted(int) override { return 1; }
    int OnProgress(int perMille, unsigned int) override
    {
        m_last = perMille;
        m_most = std::max(m_most.load(), perMille);
        return 1;
    }
    int OnStepEnded(int) override { return 1; }

    std::atomic<int> m_last{-1};
    std::atomic<int> m_most{-1};
};

CDvxManualClock& Clock()
{
    static CDvxManualClock clock{1000};
    return clock;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxClock::Replace(&Clock());
    CFuzzInput input(data, size);
    const size_t length = (static_cast<size_t>(input.Next()) << 8 | input.Next()) % (kMostCodeBytes + 1);
    const uint32_t unit = input.Next() % 8;
    const bool fill = (input.Next() & 1) != 0;
    std::vector<uint8_t> code(length);
    for (size_t i = 0; i < length; ++i)
    {
        code[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    CInputCommunication device(input);
    CScriptedMethod method(1);
    CProgressWatch watch;
    method.SetCallback(&watch);
    CTarvexFlashProgramming flash;
    flash.SetCommunication(&device);
    flash.SetMethod(&method);
    flash.SetProgressUnit(unit);
    uint32_t stop = 0;
    uint32_t clear = 0;
    uint32_t start = 0;
    uint32_t reset = 0;
    flash.GetStepWeights(stop, clear, start, reset);
    method.AddToTotal(stop + clear + start + reset + static_cast<uint32_t>(length) / std::max<uint32_t>(unit, 1));

    CMemFile file;
    file.Write(code.data(), code.size());
    flash.StopProgram("Device", fill);
    flash.ClearProgram("Device", fill);
    flash.DownloadProgram("Device", file);
    flash.StartProgram("Device", fill);
    flash.ResetProgram("Device", fill);

    FuzzCheck(device.m_taken.size() <= code.size() &&
                  std::equal(device.m_taken.begin(), device.m_taken.end(), code.begin()),
              "the device took the code file's start, in order");
    for (const SSentSegment& segment : device.m_segments)
    {
        FuzzCheck(!segment.bytes.empty() && segment.bytes.size() <= 255, "a segment carries 1 to 255 bytes");
        FuzzCheck(segment.offset + segment.bytes.size() <= code.size() &&
                      std::equal(segment.bytes.begin(), segment.bytes.end(),
                                 code.begin() + static_cast<long>(segment.offset)),
                  "a segment stands in the code file at the cursor");
    }
    FuzzCheck(!flash.IsTimeoutSet() || device.m_timeoutRefused, "every changed time-out is restored");
    FuzzCheck(watch.m_most <= 1000, "the progress never passes 1000 per mille");
    FuzzCheck(!fill || device.m_timeoutRefused || watch.m_last == 1000, "with fill the progress ends at 1000");
    CDvxClock::Replace(nullptr);
    return 0;
}
