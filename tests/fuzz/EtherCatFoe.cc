// Fuzz target: the file transfers of an EtherCAT gateway (Soriv: FoE engine, mailbox telegrams,
// datagram gateway) against an honest scripted FoE slave whose frames and answers the input
// damages: frames lost on their way back or passing the slave untaken, reads of the full read
// mailbox refused, answers of
// another mailbox type, of a length beyond the read mailbox or short of the FoE header, with an
// opcode no request expects here or another packet number, BUSY in place of DATA, and packets left
// in the read mailbox by an earlier transfer. The damages are those a master can see; beside no
// crash, a read that succeeds holds exactly the file asked for, and a write that succeeds left
// exactly its data with the slave.
#include "core/platform/DvxClock.h"
#include "tests/device_gateways/ethercat/EtherCatFileRunner.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 31 + seed);
    }
    return bytes;
}

// Makes the answer one that answers nothing asked here, by a part a master can judge.
void DamageAnswer(Bytes& mailbox, uint8_t damage, uint8_t value)
{
    switch (damage % 8)
    {
    case 1:
        // Another mailbox type.
        mailbox[5] = static_cast<uint8_t>((mailbox[5] & 0xF0) | ((value & 0x0F) == 4 ? 3 : value & 0x0F));
        break;
    case 2:
        // A length beyond the read mailbox.
        mailbox[0] = static_cast<uint8_t>(0xFB + value % 4);
        mailbox[1] = 0x03;
        break;
    case 3:
        // A length short of the FoE header.
        mailbox[0] = static_cast<uint8_t>(value % 6);
        mailbox[1] = 0;
        break;
    case 4:
        // An opcode that is no FoE answer.
        mailbox[6] = static_cast<uint8_t>(7 + value % 200);
        break;
    case 5:
        // Another packet number.
        mailbox[8] = static_cast<uint8_t>(mailbox[8] + 1 + value % 200);
        break;
    case 6:
        // BUSY in place of a DATA packet: the slave then sends nothing more.
        if (mailbox[6] == CEtherCatFoeSlave::kData)
        {
            mailbox[6] = CEtherCatFoeSlave::kBusy;
        }
        break;
    default:
        break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput damages(data, size);
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    {
        CEtherCatFileRunner runner;
        runner.Manager().m_socket.m_clock = &clock;
        CEtherCatFoeSlave& slave = runner.Slave();
        const std::string names[] = {"a.txt", "whole.bin", "empty.bin", "big.bin"};
        slave.m_files = {{names[0], Pattern(50, 1)},
                         {names[1], Pattern(2 * CEtherCatFileRunner::kPacket, 2)},
                         {names[2], {}},
                         {names[3], Pattern(2500, 3)}};
        slave.m_damageAnswer = [&damages](Bytes& mailbox, int) {
            const uint8_t damage = damages.Next();
            DamageAnswer(mailbox, damage, damages.Next());
        };
        bool passNext = false;
        slave.m_damageFrame = [&damages, &slave, &passNext](Bytes&) {
            const uint8_t damage = damages.Next();
            if (damage % 16 == 1)
            {
                slave.m_lostFrames[slave.m_frames + 1] = true;
            }
            else if (damage % 16 == 2)
            {
                slave.m_refusedReads = damage >> 4;
            }
            else if (damage % 16 == 3)
            {
                passNext = true;
            }
        };
        // The next frame passes the slave untaken: it comes back as it went, every working counter
        // still 0, so the master sees that nothing was taken.
        runner.Manager().m_socket.m_peer = [&slave, &passNext](const Bytes& frame) -> std::optional<Bytes> {
            if (passNext)
            {
                passNext = false;
                return frame;
            }
            return slave.Process(frame);
        };
        const uint8_t start = damages.Next();
        if (start & 0x80)
        {
            slave.LeavePacket(CEtherCatFoeSlave::kData, 1, Pattern(40, 9));
        }
        for (int command = 0; command < 3; ++command)
        {
            const uint8_t choice = damages.Next();
            const std::string& name = names[choice % 4];
            if (choice & 0x10)
            {
                const Bytes written = Pattern(choice * 11u % 3000, choice);
                const SEtherCatReadOutcome outcome = runner.WriteFile("w.bin", written);
                const auto stored = slave.m_files.find("w.bin");
                FuzzCheck(!outcome.ok || (stored != slave.m_files.end() && stored->second == written),
                          "a write that succeeds left its data with the slave");
                slave.m_files.erase("w.bin");
            }
            else
            {
                const SEtherCatReadOutcome outcome = runner.ReadFile(name);
                FuzzCheck(!outcome.ok || outcome.data == slave.m_files[name],
                          "a read that succeeds holds exactly the file asked for");
            }
            FuzzCheck(runner.Released(), "a file command ends with the locks released");
        }
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
