// CTarvexFlashProgramming: the flash programming of the Prax2 and Brel devices. It drives the
// program download objects of the device's object dictionary: the program control 0x1F51 sub 1
// (written as a command: 0 stop, 1 start, 2 reset, 3 clear; read back as the program status) and
// the program data 0x1F50 sub 1, which takes the code file as one domain. Each step records its
// texts and moves the progress of the download method that owns the object; the waits for a
// program status run on the library's clock.
#pragma once

#include "firmware/flash/DeviceFlashProgramming.h"

#include <memory>
#include <vector>

class CFile;
class CMemFile;
class CVbnFile;

class CTarvexFlashProgramming : public CDeviceFlashProgramming
{
public:
    static constexpr uint8_t kControlStop = 0;
    static constexpr uint8_t kControlStart = 1;
    static constexpr uint8_t kControlReset = 2;
    static constexpr uint8_t kControlClear = 3;
    // Program status after a stop (a cleared program counts as stopped) and after a start.
    static constexpr uint8_t kStatusStopped = 0;
    static constexpr uint8_t kStatusRunning = 1;
    static constexpr uint8_t kStatusCleared = 3;
    // Matching status reads one after the other that count as the status reached.
    static constexpr int kMatchingReads = 5;
    static constexpr uint32_t kPollPauseMs = 100;
    // A segment of the program data carries at most this many bytes; up to kExpeditedBytes go in
    // one plain write.
    static constexpr uint32_t kSegmentBytes = 255;
    static constexpr uint32_t kExpeditedBytes = 4;

    CTarvexFlashProgramming();
    ~CTarvexFlashProgramming() override;

    // The communication for the device traffic and the time-out (borrowed); answers 1.
    int SetCommunication(CFirmwareDownloadCommunication* communication);
    // The method that takes the texts and the progress (borrowed); answers 1.
    int SetMethod(CFirmwareDownloadMethod* method);
    // Loads the code file (deciphering it when asked) in place of an earlier one.
    bool LoadImage(CMemFile& file, bool decrypt);
    int ReleaseImage();
    CVbnFile* GetImage() const { return m_image.get(); }
    // Bytes of program data per progress unit; 0 counts as 1.
    void SetProgressUnit(uint32_t unit);

    // The steps of a download, in the order the methods run them; name fills the "%s" of the step
    // texts, and fill makes a step that ends early account its whole weight in the progress.
    bool StopProgram(const CStdStr& name, bool fill);
    bool ClearProgram(const CStdStr& name, bool fill);
    // The code file, read from its start, into the program data.
    bool DownloadProgram(const CStdStr& name, CFile& codeFile);
    bool StartProgram(const CStdStr& name, bool fill);
    bool ResetProgram(const CStdStr& name, bool fill);
    // Reads the program status every 100 ms until it has read the status kMatchingReads times in a
    // row (a failed read keeps the count, another value restarts it) or the time is up; the
    // time spent is the step's progress. Status 1 also counts as reached at once when a read
    // succeeds with "No logic supply voltage".
    bool WaitForProgramStatus(uint8_t status, uint32_t timeoutMs, bool fill);

    bool IsApplicationRunning() override;
    bool IsProgramStoppedOrCleared() override;
    void GetStepWeights(uint32_t& stop, uint32_t& clear, uint32_t& start, uint32_t& reset) const override;
    bool GetHardwareVersion(uint16_t& version) override;
    bool GetRecoveryHardwareVersion(uint16_t& version) override;
    bool GetSoftwareVersion(uint16_t& version) override;
    bool GetRecoverySoftwareVersion(uint16_t& version) override;
    bool GetApplicationNumber(uint16_t& number) override;
    bool GetRecoveryApplicationNumber(uint16_t& number) override;
    bool GetApplicationVersion(uint16_t& version) override;
    bool GetRecoveryApplicationVersion(uint16_t& version) override;
    void SetDefinitionFromPackage(CDeviceFirmwareFile& package) override;

private:
    struct SStepTexts;
    enum class EWord
    {
        High,
        Low
    };

    // Records the step's start; false (with the failure recorded when there is a method) when the
    // step cannot run.
    bool BeginStep(const SStepTexts& texts, const CStdStr& name);
    // Restores the time-out and records the step's end; answers the result.
    bool EndStep(const SStepTexts& texts, const CStdStr& name, bool result);
    bool WriteControl(uint8_t control);
    // One half of the identity entry (sub 2 product code, sub 3 revision number).
    bool ReadIdentityWord(uint8_t subIndex, EWord word, uint16_t& value);
    // The status waits of a start or reset: 2 s with progress, then status 1 for 8 s, then once
    // more for 10 s (writing the control again when asked).
    bool WaitForRunning(uint8_t control, bool writeAgain, bool fill);
    // Writes the data into the program data: one plain write or a segmented transfer.
    bool TransferProgram(const std::vector<uint8_t>& data);
    // The remainder of a step's weight, reported quickly, then accounted.
    void FillProgress(uint32_t remainder);
    // The remainder waited out with progress every 25 ms, then accounted.
    void WaitWithProgress(uint32_t remainder);

    CFirmwareDownloadCommunication* m_communication = nullptr;
    std::unique_ptr<CVbnFile> m_image;
    uint32_t m_progressUnit = 1;
};
