/*
 * Speaks the STM32 serial boot loader protocol over m_channel: it identifies the chip, clears
 * protection or erases, writes firmware blocks, and at the end starts a small reset program in
 * RAM. Identify comes first, because it fills m_info, from which the later steps take their
 * command codes and the RAM address. SetCommunication and SetMethod must run before that; m_method
 * receives the step texts and the progress. Port mode and time-out are changed through save and
 * restore pairs, whose flags keep the original setting from being overwritten. The firmware image
 * is held apart from the protocol and supplies the blocks.
 */
#include "firmware/bootloader/SerialBootLoader.h"

#include "firmware/bootloader/BootLoaderResetProgram.h"
#include "firmware/code/VbnFile.h"
#include "firmware/download/FirmwareDownloadCommunication.h"
#include "firmware/download/FirmwareDownloadMethod.h"

#include "core/crypto/FlashSection.h"
#include "core/platform/DvxClock.h"
#include "core/text/StringTable.h"

#include <algorithm>

namespace
{
constexpr uint16_t kEvenParity = 1;
constexpr uint32_t kDrainPause = 10;
constexpr uint32_t kWaitStep = 100;
// The Get answer: the version and the eleven command codes at least.
constexpr uint32_t kGetAnswerLength = 1 + CSerialBootLoader::kCommandCount;
constexpr uint16_t kEraseAllowedBits = 0xAA00;
constexpr uint8_t kNoWriteProtection = 0xFF;
constexpr uint8_t kEraseCode = 0x43;
constexpr uint8_t kExtendedEraseCode = 0x44;

// Text ids of the steps.
enum : unsigned int
{
    kTextDownloading = 1232,
    kTextDownloaded = 1233,
    kTextDownloadFailed = 1234,
    kTextDisconnecting = 1235,
    kTextDisconnected = 1236,
    kTextDisconnectFailed = 1237,
    kTextConnecting = 1238,
    kTextConnected = 1239,
    kTextConnectFailed = 1240,
    kTextErased = 1259,
    kTextErasing = 1260,
    kTextRemovingReadout = 1276,
    kTextReadoutRemoved = 1277,
    kTextReadoutFailed = 1278,
    kTextRemovingWrite = 1279,
    kTextWriteRemoved = 1280,
    kTextWriteFailed = 1281,
    kTextEraseFailed = 1491,
};

// Pairs the one-letter kind of a section with the id of its display text.
struct SBlockKind
{
    char kind;
    unsigned int textId;
};
constexpr SBlockKind kBlockKinds[] = {{'W', 1496}, {'S', 1492}, {'B', 1494}, {'P', 1493}, {'U', 1495}};

bool Stopped(CSerialBootLoader::Keep keep)
{
    // A null keep means that the work cannot be stopped; otherwise each value other than 1 asks
    // for a stop.
    return keep != nullptr && keep->load() != 1;
}

CStdStr Text(unsigned int id, const CStdStr& suffix)
{
    // An id without a text gives an empty string, so a missing table entry does not fail the step.
    // A suffix is joined with " - ".
    const char* text = LookUpStringTable(id);
    CStdStr result(text != nullptr ? text : "");
    if (!suffix.empty())
    {
        result += " - ";
        result += suffix;
    }
    return result;
}
} // namespace

CSerialBootLoader::CSerialBootLoader() = default;
CSerialBootLoader::~CSerialBootLoader() = default;

int CSerialBootLoader::SetCommunication(CFirmwareDownloadCommunication* channel)
{
    m_channel = channel;
    return 1;
}

int CSerialBootLoader::SetMethod(CFirmwareDownloadMethod* method)
{
    m_method = method;
    return 1;
}

bool CSerialBootLoader::LoadImage(CFile& file, const uint8_t* key)
{
    // The former image is dropped at once, so a failed load leaves none rather than the old one.
    m_image = std::make_unique<CVbnFile>();
    bool loaded = false;
    if (key == nullptr)
    {
        loaded = m_image->Load(file, false);
    }
    else
    {
        // The key is lent for the load alone. SelectEncryptionFormat runs after each change of
        // m_key: first to pick the format for this key, then, with the pointer cleared, to leave
        // the image without a hold on the caller's memory.
        m_image->m_key = key;
        m_image->SelectEncryptionFormat();
        loaded = m_image->Load(file, true);
        m_image->m_key = nullptr;
        m_image->SelectEncryptionFormat();
    }
    if (!loaded)
    {
        // No blocks come from a file that did not load whole.
        m_image.reset();
    }
    return loaded;
}

int CSerialBootLoader::ReleaseImage()
{
    m_image.reset();
    return 1;
}

bool CSerialBootLoader::GetBlocks(uint32_t subImageId, const CStdStr& kind, BlockList& blocks) const
{
    CVbnFile* nested = nullptr;
    if (m_image == nullptr || !m_image->FindVbnSubImage(subImageId, nested) || nested == nullptr)
    {
        return false;
    }
    // The sections found are appended, so a caller can gather several kinds in one list. True
    // means that the sub-image exists, even when it has no section of this kind.
    BlockList found;
    nested->CollectSectionsOfKind(kind, false, found);
    blocks.insert(blocks.end(), found.begin(), found.end());
    return true;
}

int CSerialBootLoader::GetBlockListLength(const BlockList& blocks, uint32_t& length)
{
    length = 0;
    for (const CFlashSection* block : blocks)
    {
        // Null entries count as nothing here, and DownloadBlocks skips them too, so the total
        // matches what is sent.
        if (block != nullptr)
        {
            length += block->GetDataLength();
        }
    }
    return 1;
}

CStdStr CSerialBootLoader::BlockKindText(const CStdStr& kind)
{
    // A kind that is not exactly one character, or a letter missing from the table, gives an empty
    // text.
    if (kind.size() == 1)
    {
        for (const SBlockKind& entry : kBlockKinds)
        {
            if (entry.kind == kind[0])
            {
                return Text(entry.textId, CStdStr());
            }
        }
    }
    return CStdStr();
}

// ---- port mode and time-out ----

bool CSerialBootLoader::SwitchPortMode()
{
    // Needs a channel; the callers check that. The current mode is read before even parity is set,
    // and it is saved only once the switch has succeeded, so the flag and the saved mode change
    // together.
    uint16_t mode = 0;
    if (m_channel->GetPortMode(mode) == 0 || !m_channel->IsRS232Interface() ||
        m_channel->SetPortMode(kEvenParity) == 0)
    {
        return false;
    }
    m_savedPortMode = mode;
    m_portModeSwitched = true;
    return true;
}

bool CSerialBootLoader::SetBootPortMode()
{
    if (m_channel == nullptr)
    {
        return false;
    }
    // A second call must not switch again: it would save even parity as the original mode, and the
    // real one would be lost.
    return m_portModeSwitched || SwitchPortMode();
}

bool CSerialBootLoader::RestorePortMode()
{
    if (m_channel == nullptr)
    {
        return false;
    }
    if (!m_portModeSwitched)
    {
        return true;
    }
    // On failure the saved mode and the flag stay as they are, so a later call can try again.
    if (m_channel->SetPortMode(m_savedPortMode) == 0)
    {
        return false;
    }
    m_savedPortMode = 0;
    m_portModeSwitched = false;
    return true;
}

bool CSerialBootLoader::SetLongTimeout(uint32_t milliseconds)
{
    if (m_channel == nullptr)
    {
        return false;
    }
    // A long time-out already in force is put back first, so that the value saved below is the
    // original one and not the long one. If it cannot be put back, the earlier long time-out stays
    // in use and the call still counts as a success.
    if (m_longTimeoutSet)
    {
        RestoreTimeout();
        if (m_longTimeoutSet)
        {
            return true;
        }
    }
    uint32_t current = 0;
    if (m_channel->GetTimeout(current) == 0 || m_channel->SetTimeout(milliseconds) == 0)
    {
        return false;
    }
    m_savedTimeout = current;
    m_longTimeoutSet = true;
    return true;
}

bool CSerialBootLoader::RestoreTimeout()
{
    if (m_channel == nullptr)
    {
        return false;
    }
    if (!m_longTimeoutSet)
    {
        return true;
    }
    // As with the port mode, a failure keeps the saved value for another try.
    if (m_channel->SetTimeout(m_savedTimeout) == 0)
    {
        return false;
    }
    m_savedTimeout = 0;
    m_longTimeoutSet = false;
    return true;
}

// ---- protocol building blocks ----

bool CSerialBootLoader::SendCommand(uint8_t code)
{
    // The protocol sends a command as its code and the complement, so that the chip can detect a
    // damaged byte: 0x43 is followed by 0xBC.
    const uint8_t complement = static_cast<uint8_t>(code ^ 0xFF);
    return m_channel->WriteByte(code, nullptr) != 0 && m_channel->WriteByte(complement, nullptr) != 0 && ReadAck();
}

bool CSerialBootLoader::ReadAck()
{
    uint8_t answer = 0;
    // A refusal, some other byte and a time-out are alike to the callers: no acknowledgement.
    return m_channel->ReadByte(answer, nullptr) != 0 && answer == kAck;
}

bool CSerialBootLoader::SendAddress(uint32_t address)
{
    // The address goes out with its highest byte first, followed by the XOR of the four bytes.
    // 0x20000200 is sent as 20 00 02 00 with the checksum 22.
    uint8_t frame[5] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                        static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0};
    frame[4] = static_cast<uint8_t>(frame[0] ^ frame[1] ^ frame[2] ^ frame[3]);
    return m_channel->WriteData(frame, sizeof(frame), nullptr) != 0 && ReadAck();
}

bool CSerialBootLoader::Connect(Keep keep)
{
    if (m_channel == nullptr || !m_channel->IsRS232Interface() || Stopped(keep))
    {
        return false;
    }
    // Connect undoes only a switch it made itself. After SetBootPortMode the even parity stays on
    // for the commands that follow.
    const bool switchedHere = !m_portModeSwitched;
    if (switchedHere && !SwitchPortMode())
    {
        return false;
    }
    // What the chip sent before: read until the line is quiet, for two seconds at most.
    const uint32_t start = CDvxClock::GetTickCount();
    uint8_t byte = 0;
    // A line that is silent at the first read skips the loop and its pauses. Leftover bytes have
    // to go, or ReadAck would take one of them for the answer to the sync byte.
    if (m_channel->ReadByte(byte, nullptr) != 0)
    {
        while (CDvxClock::TicksSince(start) < kDrainMilliseconds)
        {
            CDvxClock::Sleep(kDrainPause);
            if (m_channel->ReadByte(byte, nullptr) == 0)
            {
                break;
            }
        }
    }
    // The STM32 boot loader measures the baud rate from the sync byte, so this has to come before
    // the first command.
    const bool connected = m_channel->WriteByte(kSync, nullptr) != 0 && ReadAck();
    if (switchedHere)
    {
        RestorePortMode();
    }
    return connected;
}

bool CSerialBootLoader::GetCommands()
{
    uint8_t count = 0;
    // The code for Get comes from the defaults of m_info, since this very answer supplies the
    // chip's own codes.
    if (!SendCommand(m_info.commands[kGet]) || m_channel->ReadByte(count, nullptr) == 0)
    {
        return false;
    }
    // The answer is count + 1 bytes (at most 256); bytes beyond the known codes are dropped.
    std::array<uint8_t, 256> answer{};
    const uint32_t length = static_cast<uint32_t>(count) + 1;
    // The length is checked last, so that a short answer and its acknowledgement are off the line
    // before it is refused. With eleven codes the answer needs at least 12 bytes, a count of 11.
    if (m_channel->ReadData(answer.data(), length, nullptr) == 0 || !ReadAck() || length < kGetAnswerLength)
    {
        return false;
    }
    m_info.getVersion = answer[0];
    std::copy(answer.begin() + 1, answer.begin() + kGetAnswerLength, m_info.commands.begin());
    return true;
}

bool CSerialBootLoader::GetVersion()
{
    uint8_t answer[3] = {};
    if (!SendCommand(m_info.commands[kGetVersion]) || m_channel->ReadData(answer, sizeof(answer), nullptr) == 0 ||
        !ReadAck())
    {
        return false;
    }
    m_info.version = answer[0];
    m_info.optionByte1 = answer[1];
    m_info.optionByte2 = answer[2];
    return true;
}

bool CSerialBootLoader::GetProductId()
{
    uint8_t count = 0;
    uint8_t answer[2] = {};
    // The count is the number of bytes less one, so 1 announces the two bytes of the product id.
    // Other counts are refused.
    const bool ok = SendCommand(m_info.commands[kGetId]) && m_channel->ReadByte(count, nullptr) != 0 && count == 1 &&
                    m_channel->ReadData(answer, sizeof(answer), nullptr) != 0 && ReadAck();
    if (ok)
    {
        // The high byte comes first: 0x04 and 0x13 make 0x0413.
        m_info.productId = static_cast<uint16_t>(answer[0] << 8 | answer[1]);
    }
    // The lookup also runs after a failure. Identify has then left the id at 0, which gives an
    // empty description whose ramStart of 0 marks the chip as unknown.
    const SChipDescription* chip = FindChipDescription(m_info.productId);
    m_info.chip = chip != nullptr ? *chip : SChipDescription();
    return ok;
}

bool CSerialBootLoader::Identify(Keep keep, bool withText)
{
    if (m_method == nullptr)
    {
        return false;
    }
    if (withText)
    {
        AddStarted(kTextConnecting);
    }
    bool ok = false;
    if (!Stopped(keep))
    {
        // Clears what an earlier chip reported. GetCommands must run ahead of the other two
        // queries, which use the codes it stores.
        m_info = SBootLoaderInfo();
        ok = Connect(keep) && GetCommands() && GetVersion() && GetProductId();
    }
    if (withText)
    {
        AddEnded(kTextConnected, kTextConnectFailed, ok);
    }
    return ok;
}

bool CSerialBootLoader::ReadMemory(uint32_t address, uint8_t data[4])
{
    // The length is sent as N - 1 with its complement: 3 and 0xFC ask for 4 bytes. The chip
    // acknowledges address and length separately before it sends the data.
    return SendCommand(m_info.commands[kReadMemory]) && SendAddress(address) &&
           m_channel->WriteByte(3, nullptr) != 0 && m_channel->WriteByte(0xFC, nullptr) != 0 && ReadAck() &&
           m_channel->ReadData(data, 4, nullptr) != 0;
}

bool CSerialBootLoader::WriteChunk(uint32_t address, const uint8_t* data, uint32_t length)
{
    // The length must lie between 1 and kMaxChunk, which WriteMemory sees to; the frame has room
    // for that many bytes plus the length byte and the checksum.
    if (!SendCommand(m_info.commands[kWriteMemory]) || !SendAddress(address))
    {
        return false;
    }
    // N - 1, the bytes filled up with 0xFF to a multiple of 8, the checksum.
    const uint32_t padded = (length + 7) & ~7U;
    // For 13 bytes padded is (13 + 7) & ~7 = 16: the first byte is 15, three bytes of 0xFF follow
    // the data, and 18 bytes are sent. 0xFF is the erased state of the flash, so the filling
    // changes nothing there.
    std::array<uint8_t, kMaxChunk + 2> frame{};
    frame[0] = static_cast<uint8_t>(padded - 1);
    std::copy(data, data + length, frame.begin() + 1);
    std::fill(frame.begin() + 1 + length, frame.begin() + 1 + padded, 0xFF);
    uint8_t checksum = 0;
    // The checksum covers the length byte as well, hence <= and padded + 1 bytes in the XOR.
    for (uint32_t i = 0; i <= padded; ++i)
    {
        checksum ^= frame[i];
    }
    frame[padded + 1] = checksum;
    return m_channel->WriteData(frame.data(), padded + 2, nullptr) != 0 && ReadAck();
}

bool CSerialBootLoader::WriteMemory(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (m_channel == nullptr || m_method == nullptr)
    {
        return false;
    }
    bool ok = true;
    uint32_t sent = 0;
    while (ok && sent < length)
    {
        // The last chunk may be shorter, and WriteChunk then fills it up. With 600 bytes and a
        // limit of 256, the chunks would be 256, 256 and 88.
        const uint32_t chunk = std::min(length - sent, kMaxChunk);
        ok = WriteChunk(address + sent, data + sent, chunk);
        sent += chunk;
        // Progress counts the bytes of this call alone, from 0; the method gets the whole length
        // once, at the end.
        m_method->ReportProgress(sent);
        CDvxClock::Sleep(0);
    }
    m_method->AddDone(length);
    return ok;
}

bool CSerialBootLoader::EraseMemory()
{
    if (m_method == nullptr)
    {
        return false;
    }
    AddStarted(kTextErasing);
    bool ok = false;
    // The chip acknowledges an erase when it is finished, which can take longer than the normal
    // time-out allows.
    if (SetLongTimeout(kEraseTimeout))
    {
        // The chip's own answer to Get decides the form: a boot loader offers either Erase or
        // Extended Erase in this place. Another code sends nothing and the step fails.
        const uint8_t code = m_info.commands[kErase];
        if (code == kEraseCode)
        {
            // The second SendCommand puts out 0xFF and its complement 0x00, which is the request
            // to erase the whole flash.
            ok = SendCommand(code) && SendCommand(0xFF);
        }
        else if (code == kExtendedEraseCode)
        {
            // 0xFFFF asks for a mass erase, and the third byte is the XOR of the first two.
            const uint8_t massErase[3] = {0xFF, 0xFF, 0x00};
            ok = SendCommand(code) && m_channel->WriteData(massErase, sizeof(massErase), nullptr) != 0 && ReadAck();
        }
        RestoreTimeout();
    }
    AddEnded(kTextErased, kTextEraseFailed, ok);
    return ok;
}

bool CSerialBootLoader::Unprotect(ECommand command)
{
    // The boot loader acknowledges the command, and again when the protection is gone.
    return SendCommand(m_info.commands[command]) && ReadAck();
}

// ---- the steps of a download ----

bool CSerialBootLoader::PrepareMemory(uint32_t wait, Keep keep)
{
    if (!Identify(keep, true))
    {
        return false;
    }
    uint8_t word[4] = {};
    bool ok = false;
    // The word is little-endian, so the mask tests its second byte: 0xAA there passes whatever the
    // first byte holds, 0x55 does not. A chip with readout protection refuses the read itself and
    // so takes the other branch.
    if (ReadMemory(kProtectionAddress, word) &&
        ((static_cast<uint32_t>(word[1]) << 8 | word[0]) & kEraseAllowedBits) == kEraseAllowedBits)
    {
        ok = EraseMemory();
    }
    else
    {
        AddStarted(kTextRemovingReadout);
        bool removed = false;
        if (SetLongTimeout(wait))
        {
            // Removing the readout protection makes the chip erase its flash, so this branch needs
            // no EraseMemory. The second acknowledgement comes after that erase, hence the long
            // time-out.
            removed = Unprotect(kReadoutUnprotect);
            RestoreTimeout();
        }
        AddEnded(kTextReadoutRemoved, kTextReadoutFailed, removed);
        // The chip resets itself after the protection has changed, and its boot loader has to be
        // synchronised anew.
        CDvxClock::Sleep(kReconnectDelay);
        ok = Connect(keep);
    }
    if (!ok || !ReadMemory(kWriteProtectionAddress, word))
    {
        return false;
    }
    // 0xFF in the first byte means that there is no write protection to remove, and the connection
    // can be used as it is.
    if (word[0] == kNoWriteProtection)
    {
        return true;
    }
    AddStarted(kTextRemovingWrite);
    const bool removed = Unprotect(kWriteUnprotect);
    AddEnded(kTextWriteRemoved, kTextWriteFailed, removed);
    // Removing write protection ends in a reset as well, so the memory is ready only after another
    // Connect.
    CDvxClock::Sleep(kReconnectDelay);
    return removed && Connect(keep);
}

bool CSerialBootLoader::RemoveProtection(uint32_t wait, Keep keep)
{
    if (!Identify(keep, false))
    {
        return false;
    }
    // Unprotect is not used here, because the wait belongs between the two acknowledgements:
    // SendCommand reads the first, and ReadAck below takes the second once the time is over.
    const bool sent = SendCommand(m_info.commands[kReadoutUnprotect]);
    const uint32_t start = CDvxClock::GetTickCount();
    // A wait of 0 skips the loop. Otherwise it sleeps in steps of 100 ms, so it can run over by up
    // to about one step.
    while (wait != 0 && CDvxClock::TicksSince(start) < wait)
    {
        CDvxClock::Sleep(kWaitStep);
    }
    // The reconnect has to precede the write unprotect, because the chip has reset itself after
    // the readout protection went.
    return sent && ReadAck() && Connect(keep) && Unprotect(kWriteUnprotect);
}

bool CSerialBootLoader::DownloadBlocks(const BlockList& blocks, const CStdStr& kindName, Keep keep)
{
    if (m_method == nullptr)
    {
        return false;
    }
    AddStarted(kTextDownloading, kindName);
    if (Stopped(keep))
    {
        return false;
    }
    bool ok = true;
    for (const CFlashSection* block : blocks)
    {
        if (block == nullptr)
        {
            continue;
        }
        // A stop request is looked at between blocks, so a block that has begun is sent to its
        // end. An empty block fails the download, unlike a null one, which is passed over; an
        // empty list succeeds.
        ok = !Stopped(keep) && block->GetDataLength() != 0 &&
             WriteMemory(block->m_address, block->GetData().data(), block->GetDataLength());
        if (!ok)
        {
            break;
        }
    }
    AddEnded(kTextDownloaded, kTextDownloadFailed, ok, kindName);
    return ok;
}

bool CSerialBootLoader::Disconnect(Keep keep)
{
    if (m_method == nullptr)
    {
        return false;
    }
    AddStarted(kTextDisconnecting);
    if (Stopped(keep))
    {
        return false;
    }
    // Without a known chip there is no RAM to put the reset program in. Go takes the stack
    // pointer and the entry from the vector table at the address.
    const uint32_t ramStart = m_info.chip.ramStart;
    bool ok = false;
    // For an unknown chip ramStart is 0 and the step is reported as failed.
    if (ramStart != 0)
    {
        // The vector table is moved to ramStart before the write, since Go reads the entry address
        // from there. Write and Go must therefore name the same address.
        const ResetProgramImage program = ResetProgramAt(ramStart);
        ok = WriteMemory(ramStart, program.data(), kResetProgramLength) && SendCommand(m_info.commands[kGo]) &&
             SendAddress(ramStart);
    }
    AddEnded(kTextDisconnected, kTextDisconnectFailed, ok);
    return ok;
}

void CSerialBootLoader::AddStarted(unsigned int textId, const CStdStr& suffix)
{
    // Needs m_method; the steps that report texts check it before they come here.
    m_method->AddStepStarted(Text(textId, suffix));
}

void CSerialBootLoader::AddEnded(unsigned int successId, unsigned int failureId, bool success, const CStdStr& suffix)
{
    m_method->AddStepEnded(Text(success ? successId : failureId, suffix), success ? 1 : 0);
}
