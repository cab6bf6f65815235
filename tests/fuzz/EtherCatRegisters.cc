// Fuzz target: the register and state-machine commands of the Kora4 EtherCAT gateway (register
// requests, datagram gateway) against an honest scripted slave controller whose frames the input
// damages: frames lost on their way back or back without the slave's count, and answers whose
// datagram header (command, index, register, length) or frame length is not the request's. The
// damages are those a master can see; beside no crash, a register read that succeeds holds the
// slave's bytes (one that fails none), the state read is the one AL status shows, a change of state that succeeds left
// the slave in that state, and with an identity the slave's SII does not hold (vendor id or
// product code) the slave is never brought to PREOP or above.
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"
#include "tests/device_gateways/ethercat/EtherCatEscSlave.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kVendorId = 0x000000FB;
constexpr uint32_t kProductCode = 0x04020001;
constexpr uint32_t kRevision = 0x01700000;

// Makes the first datagram of the frame one that answers nothing asked, by a part a master can judge.
void DamageFrame(Bytes& frame, uint8_t damage, uint8_t value)
{
    if (frame.size() < 12)
    {
        return;
    }
    const size_t n = frame[6] | (frame[7] & 0x07) << 8;
    switch (damage % 8)
    {
    case 2:
        // Back without the slave's count.
        if (12 + n <= frame.size())
        {
            frame[10 + n] = 0;
            frame[11 + n] = 0;
        }
        break;
    case 3:
        frame[0] = static_cast<uint8_t>(frame[0] ^ (1 + value % 15));
        break;
    case 4:
        frame[1] = static_cast<uint8_t>(frame[1] + 1 + value % 200);
        break;
    case 5:
        frame[4] = static_cast<uint8_t>(frame[4] + 1 + value % 200);
        break;
    case 6:
        frame[6] = static_cast<uint8_t>(frame[6] + 1 + value % 200);
        break;
    case 7:
        frame.erase(frame.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(frame.size(), 1 + value % 16)),
                    frame.end());
        break;
    default:
        break;
    }
}

struct SRun
{
    bool ok;
    std::unique_ptr<CCommand_DCS_Kora4> command;
};

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput damages(data, size);
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    {
        CRoutedEtherCatManager manager;
        manager.m_socket.m_clock = &clock;
        CEtherCatEscSlave slave(kVendorId, kProductCode, kRevision);
        for (size_t i = 0; i < 0x100; ++i)
        {
            slave.m_memory[0x1000 + i] = static_cast<uint8_t>(i * 7 + 3);
        }
        manager.m_socket.m_peer = [&slave](const Bytes& frame) { return slave.Process(frame); };
        slave.m_damageFrame = [&damages, &slave](Bytes& frame) {
            const uint8_t damage = damages.Next();
            if (damage % 8 == 1)
            {
                slave.m_lostFrames[slave.m_frames + 1] = true;
            }
            DamageFrame(frame, damage, damages.Next());
        };
        CGatewayKora4ToEtherCAT gateway;
        const uint16_t position = 0;
        gateway.GetParameterSet()->AddEntry("PositionAddr", &position, sizeof(position));
        gateway.SetParameterValue("PositionAddr", &position, sizeof(position));
        const auto run = [&](uint32_t id, const std::function<void(CCommandRoot&)>& inputs) {
            SRun result{false, std::make_unique<CCommand_DCS_Kora4>(id)};
            inputs(*result.command);
            result.command->SetTimeout(100);
            result.command->SetGateway(&gateway);
            result.command->Execute(&manager, 1, 0);
            result.command->SetGateway(nullptr);
            result.ok = result.command->GetStatus() == CommandStatus::Successful;
            return result;
        };

        const uint8_t identity = damages.Next();
        const bool wrongIdentity = (identity & 3) != 0;
        run(CGatewayKora4ToEtherCAT::kInitEsm, [&](CCommandRoot& command) {
            Set(command, 0, (identity & 1) != 0 ? kVendorId + 0x100 : kVendorId);
            Set(command, 1, (identity & 2) != 0 ? kProductCode ^ 0x10 : kProductCode);
            Set(command, 2, (identity & 4) != 0 ? kRevision + 1 : kRevision);
            Set(command, 3, uint64_t{0x0001002600801000});
            Set(command, 4, uint64_t{0x0001002200801080});
            const Bytes fmmu(16, 0);
            command.SetParameterData(7, fmmu.data(), 16);
            command.SetParameterData(8, fmmu.data(), 16);
        });
        const uint16_t states[] = {1, 2, 3, 4, 8};
        for (int step = 0; step < 4; ++step)
        {
            const uint8_t choice = damages.Next();
            if (choice % 3 == 0)
            {
                const uint16_t address = static_cast<uint16_t>(choice & 0x40 ? 0x0130 : 0x1000 + (choice >> 3));
                const uint16_t length = static_cast<uint16_t>(1 + choice % 8);
                const SRun read = run(CGatewayKora4ToEtherCAT::kReadRegister, [&](CCommandRoot& command) {
                    Set(command, 0, address);
                    Set(command, 1, length);
                });
                const Bytes got = CEtherCatObjectReader::ReturnedBytes(*read.command, 2);
                FuzzCheck(!read.ok || got == Bytes(slave.m_memory.begin() + address,
                                                   slave.m_memory.begin() + address + length),
                          "a register read that succeeds holds the slave's bytes");
                FuzzCheck(read.ok || got.empty(), "a register read that fails hands back no bytes");
            }
            else if (choice % 3 == 1)
            {
                const SRun get = run(CGatewayKora4ToEtherCAT::kGetEsmState, [](CCommandRoot&) {});
                uint16_t state = 0;
                get.command->GetReturnParameterData(0, &state, sizeof(state));
                FuzzCheck(!get.ok || state == slave.AlStatus(), "the state read is the one AL status shows");
                FuzzCheck(get.ok || state == 0, "a state read that fails shows no state");
            }
            else
            {
                const uint16_t target = states[(choice >> 2) % 5];
                const SRun change =
                    run(CGatewayKora4ToEtherCAT::kChangeEsmState, [&](CCommandRoot& command) { Set(command, 0, target); });
                FuzzCheck(!change.ok || (slave.AlStatus() & 0x1F) == target,
                          "a change of state that succeeds left the slave in that state");
            }
            FuzzCheck(!wrongIdentity || std::none_of(slave.m_states.begin(), slave.m_states.end(),
                                                     [](uint16_t state) {
                                                         const uint16_t bits = state & 0x0F;
                                                         return bits == 2 || bits == 4 || bits == 8;
                                                     }),
                      "a slave of another identity is never brought to PREOP or above");
        }
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
