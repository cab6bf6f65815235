// Fuzz target: the serial boot loader client fed the chip's answers from the input. The first
// byte chooses the protection removal (bit 0) in place of the memory preparation and a keep-going
// value that is 0 (bit 1); the rest are the bytes the chip sends, in turn. Every run ends; the
// client reads and writes within its buffers; what it keeps of the chip (product id, command
// codes) stands in the input; the reset program goes only to a chip of the table.
#include "firmware/bootloader/BootLoaderChipTable.h"
#include "firmware/bootloader/SerialBootLoader.h"
#include "firmware/download/FirmwareDownloadMethod.h"
#include "tests/firmware/bootloader/BootLoaderChannels.h"
#include "tests/fuzz/FuzzCheck.h"

#include "core/crypto/FlashSection.h"
#include "core/platform/DvxClock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
bool InInput(const uint8_t* data, size_t size, const uint8_t* part, size_t partSize)
{
    return std::search(data, data + size, part, part + partSize) != data + size;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const bool removeProtection = (data[0] & 1) != 0;
    std::atomic<int> keep{(data[0] & 2) != 0 ? 0 : 1};
    const uint8_t* answers = data + 1;
    const size_t answerSize = size - 1;

    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    CScriptedBootChannel channel(answers, answerSize);
    CFirmwareDownloadMethod method;
    method.AddToTotal(1000);
    CSerialBootLoader loader;
    loader.SetCommunication(&channel);
    loader.SetMethod(&method);

    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<uint8_t>(i);
    }
    CFlashSection block;
    block.Set("P_Main", "", 0, 0x08000000, static_cast<uint32_t>(bytes.size()), bytes.data(),
              static_cast<uint32_t>(bytes.size()));

    loader.SetBootPortMode();
    const bool prepared = removeProtection ? loader.RemoveProtection(1000, &keep) : loader.PrepareMemory(10000, &keep);
    if (prepared)
    {
        loader.DownloadBlocks({&block}, "Program Block", &keep);
    }
    const bool disconnected = loader.Disconnect(&keep);
    loader.RestorePortMode();
    CDvxClock::Replace(nullptr);

    const CSerialBootLoader::SBootLoaderInfo& info = loader.GetInfo();
    const uint8_t id[2] = {static_cast<uint8_t>(info.productId >> 8), static_cast<uint8_t>(info.productId)};
    FuzzCheck(info.productId == 0 || InInput(answers, answerSize, id, 2), "product id from the answers");
    for (uint8_t code : info.commands)
    {
        FuzzCheck(code == 0 || InInput(answers, answerSize, &code, 1), "command code from the answers");
    }
    const SChipDescription* chip = FindChipDescription(info.productId);
    FuzzCheck(info.chip.ramStart == (chip != nullptr ? chip->ramStart : 0), "chip row of the product id");
    FuzzCheck(!disconnected || info.chip.ramStart != 0, "reset program only to a known chip");
    FuzzCheck(keep.load() == 1 || channel.m_written.empty(), "nothing sent once stopped");
    return 0;
}
