// CSerialBootLoader: the client of a chip's built-in USART boot loader, for a device that has no
// working firmware. Over the raw RS232 bytes of the download communication, in even parity, it
// connects, identifies the chip, removes its memory protections or erases it, writes the code
// blocks of a firmware code file and restarts the chip through a small program left in its RAM.
// Steps and progress go to the download method that owns it. Every answer byte is checked before
// it is used; every read waits at most the communication's time-out.
#pragma once

#include "firmware/bootloader/BootLoaderChipTable.h"

#include "core/text/StdStr.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CFile;
class CFirmwareDownloadCommunication;
class CFirmwareDownloadMethod;
class CFlashSection;
class CVbnFile;

class CSerialBootLoader
{
public:
    // Any answer but the acknowledge (a NACK 0x1F or another byte) fails the step.
    static constexpr uint8_t kAck = 0x79;
    static constexpr uint8_t kSync = 0x7F;
    static constexpr uint32_t kMaxChunk = 256;
    static constexpr uint32_t kDrainMilliseconds = 2000;
    static constexpr uint32_t kEraseTimeout = 25000;
    static constexpr uint32_t kReconnectDelay = 500;
    static constexpr uint32_t kProtectionAddress = 0x1FFF0000;
    static constexpr uint32_t kWriteProtectionAddress = 0x1FFF0008;

    // Positions of the command codes in the Get answer.
    enum ECommand
    {
        kGet,
        kGetVersion,
        kGetId,
        kReadMemory,
        kGo,
        kWriteMemory,
        kErase,
        kWriteProtect,
        kWriteUnprotect,
        kReadoutProtect,
        kReadoutUnprotect,
        kCommandCount
    };

    // What the boot loader told about itself; zeroed at the start of every identification.
    struct SBootLoaderInfo
    {
        uint8_t getVersion = 0;
        uint8_t version = 0;
        uint8_t optionByte1 = 0;
        uint8_t optionByte2 = 0;
        uint16_t productId = 0;
        std::array<uint8_t, kCommandCount> commands{};
        // The identified chip's row; all zero for a chip the table does not hold.
        SChipDescription chip;
    };

    using BlockList = std::vector<const CFlashSection*>;
    // The caller's keep-going value: 1 while the download may go on; null to never stop.
    using Keep = const std::atomic<int>*;

    CSerialBootLoader();
    ~CSerialBootLoader();
    CSerialBootLoader(const CSerialBootLoader&) = delete;
    CSerialBootLoader& operator=(const CSerialBootLoader&) = delete;

    int SetCommunication(CFirmwareDownloadCommunication* channel);
    int SetMethod(CFirmwareDownloadMethod* method);

    // Loads the code file from the file's start, deciphered with the 16-byte key when one is given
    // (the key is held only for the load). An earlier image goes first; a file that does not load
    // leaves no image.
    bool LoadImage(CFile& file, const uint8_t* key);
    int ReleaseImage();
    // Appends the sections of that kind of the code file nested in the image's sub-image with the
    // id; false without image or such a sub-image. The sections stay the image's.
    bool GetBlocks(uint32_t subImageId, const CStdStr& kind, BlockList& blocks) const;
    static int GetBlockListLength(const BlockList& blocks, uint32_t& length);
    static CStdStr BlockKindText(const CStdStr& kind);

    bool SetBootPortMode();
    bool RestorePortMode();
    // Identifies the chip, then erases it, or removes its readout protection; then removes its
    // write protection when set. wait: the time-out of the readout unprotection.
    bool PrepareMemory(uint32_t wait, Keep keep);
    // Removes both protections without texts, waiting wait ms after the readout unprotection.
    bool RemoveProtection(uint32_t wait, Keep keep);
    bool DownloadBlocks(const BlockList& blocks, const CStdStr& kindName, Keep keep);
    // Writes the reset program to the chip's RAM and starts it there; fails for an unknown chip.
    bool Disconnect(Keep keep);

    const SBootLoaderInfo& GetInfo() const { return m_info; }

private:
    bool Connect(Keep keep);
    bool Identify(Keep keep, bool withText);
    bool GetCommands();
    bool GetVersion();
    bool GetProductId();
    bool EraseMemory();
    bool ReadMemory(uint32_t address, uint8_t data[4]);
    bool WriteMemory(uint32_t address, const uint8_t* data, uint32_t length);
    bool WriteChunk(uint32_t address, const uint8_t* data, uint32_t length);
    bool Unprotect(ECommand command);
    bool SendCommand(uint8_t code);
    bool SendAddress(uint32_t address);
    bool ReadAck();
    bool SetLongTimeout(uint32_t milliseconds);
    bool RestoreTimeout();
    bool SwitchPortMode();
    void AddStarted(unsigned int textId, const CStdStr& suffix = CStdStr());
    void AddEnded(unsigned int successId, unsigned int failureId, bool success, const CStdStr& suffix = CStdStr());

    std::unique_ptr<CVbnFile> m_image;
    CFirmwareDownloadCommunication* m_channel = nullptr;
    CFirmwareDownloadMethod* m_method = nullptr;
    SBootLoaderInfo m_info;
    uint16_t m_savedPortMode = 0;
    bool m_portModeSwitched = false;
    bool m_longTimeoutSet = false;
    uint32_t m_savedTimeout = 0;
};
