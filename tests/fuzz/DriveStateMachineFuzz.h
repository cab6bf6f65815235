// The run of a drive gateway's CiA 402 state machine commands (the Kora3 and Soriv fuzz targets)
// against the scripted device command set layer of the family tests, whose device the input
// damages while the sequences run. The device keeps a statusword that follows the controlword
// (shutdown, switch on and enable, disable voltage, quick stop, fault reset); the input picks
// the commands and, for each device command, a damage: refused with an error, a state the device
// took by itself, a controlword taken but not followed, a read answered with fewer or more bytes
// than asked, or time passing. Beside no crash, a state command that succeeds read the state
// from bytes the device sent: a query answers what the last statusword the device sent shows
// (never more bytes taken than asked), an enable that succeeds saw operation enabled, a disable
// switch-on disabled or fault, a fault reset a fault; once the damages end the next query works.
#pragma once

#include "core/command/Command_KMX_StateMachine.h"
#include "core/command/KmxCommandIds.h"
#include "core/platform/DvxClock.h"
#include "family_gateways/kora3/GatewayKMXtoKora3.h"
#include "tests/family_gateways/kora3/ScriptedKora3Dcs.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DriveStateMachineFuzz
{
using G = CGatewayKMXtoKora3;
namespace Ids = KmxCommandId::StateMachine;

// The objects of the axis the commands address.
struct SAxis
{
    uint16_t statusword;
    uint16_t controlword;
};

// The device behind the scripted layer: the statusword, and what its last statusword answer
// carried (its bytes, zero-filled to two as the reader takes them).
class CDevice
{
public:
    CDevice(CScriptedKora3Dcs& dcs, CDvxManualClock& clock, CFuzzInput& damages, const SAxis& axis)
        : m_dcs(dcs), m_clock(clock), m_damages(damages), m_axis(axis)
    {
        m_dcs.m_intercept = [this](CCommandRoot& command, const CScriptedKora3Dcs::SCall& call) {
            return Answer(command, call);
        };
    }

    uint16_t m_statusword = 0x0240;
    // The last statusword answer: whether one came, how many bytes it carried and the word the
    // bytes the reader asked for make.
    bool m_answered = false;
    size_t m_sentCount = 0;
    uint16_t m_sent = 0;

private:
    static constexpr uint32_t kReadObject = CScriptedKora3Dcs::kReadObject & 0xFFFF;
    static constexpr uint32_t kWriteObject = CScriptedKora3Dcs::kWriteObject & 0xFFFF;
    static constexpr uint32_t kRefused = 0x08000020;

    static bool Finish(CCommandRoot& command, bool ok, uint32_t code)
    {
        CErrorInfo errorInfo;
        if (code != 0)
        {
            errorInfo.SetError(code);
        }
        command.SetResult(ok, &errorInfo);
        return true;
    }

    // The answer of a write the device took whole.
    static bool Written(CCommandRoot& command, const CScriptedKora3Dcs::SCall& call)
    {
        const uint32_t written = call.size;
        command.SetReturnParameterData(1, &written, sizeof(written));
        return Finish(command, true, 0);
    }

    // CiA 402 as the statusword shows it: out of fault only by the fault reset.
    void Follow(uint16_t controlword)
    {
        if ((m_statusword & 0x4F) == 0x08 && controlword != 0x0080)
        {
            return;
        }
        switch (controlword)
        {
        case 0x0006:
            m_statusword = 0x0221;
            break;
        case 0x0007:
            m_statusword = 0x0223;
            break;
        case 0x000F:
            m_statusword = 0x0237;
            break;
        case 0x0000:
            m_statusword = 0x0240;
            break;
        case 0x0002:
            m_statusword = 0x0217;
            break;
        case 0x0080:
            if ((m_statusword & 0x4F) == 0x08)
            {
                m_statusword = 0x0240;
            }
            break;
        default:
            break;
        }
    }

    bool Answer(CCommandRoot& command, const CScriptedKora3Dcs::SCall& call)
    {
        m_clock.Advance(10);
        const uint32_t family = call.commandId & 0xFFFF;
        const bool status = family == kReadObject && call.index == m_axis.statusword && call.subIndex == 0;
        const bool control = family == kWriteObject && call.index == m_axis.controlword && call.subIndex == 0;
        const uint8_t damage = m_damages.Next();
        const uint8_t value = m_damages.Next();
        switch (damage % 8)
        {
        case 1:
            return Finish(command, false, kRefused);
        case 2:
            // A state the device took by itself.
            m_statusword = static_cast<uint16_t>(value | m_damages.Next() << 8);
            break;
        case 3:
            if (control)
            {
                // Taken, not followed.
                return Written(command, call);
            }
            break;
        case 4:
            m_clock.Advance(static_cast<uint64_t>(value) * 40);
            break;
        default:
            break;
        }
        if (control && call.data.size() >= 2)
        {
            Follow(static_cast<uint16_t>(call.data[0] | call.data[1] << 8));
            return Written(command, call);
        }
        if (!status)
        {
            return false;
        }
        // The statusword's bytes, and with damage 5 fewer or more than asked.
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(m_statusword), static_cast<uint8_t>(m_statusword >> 8)};
        size_t count = std::min<size_t>(call.size, bytes.size());
        if (damage % 8 == 5)
        {
            count = value % 9;
            bytes.resize(std::max<size_t>(count, bytes.size()), static_cast<uint8_t>(value | 1));
        }
        command.SetReturnParameterData(1, bytes.data(), static_cast<uint32_t>(count));
        m_answered = true;
        m_sent = 0;
        for (size_t i = 0; i < std::min<size_t>(count, std::min<size_t>(call.size, 2)); ++i)
        {
            m_sent = static_cast<uint16_t>(m_sent | bytes[i] << (8 * i));
        }
        m_sentCount = count;
        return Finish(command, true, 0);
    }

    CScriptedKora3Dcs& m_dcs;
    CDvxManualClock& m_clock;
    CFuzzInput& m_damages;
    SAxis m_axis;
};

inline bool IsFault(uint8_t state) { return (state & 0x4F) == G::kStateFault; }

// Runs the state machine commands the input picks on the gateway (a KMX drive gateway of the
// Kora3 family base) and checks what each one that succeeds shows; resetsByState: the fault reset
// reads the state first and resets only a fault.
template <class TGateway>
void Run(const uint8_t* data, size_t size, TGateway& gateway, const SAxis& axis, bool resetsByState)
{
    CFuzzInput damages(data, size);
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    {
        CScriptedKora3Dcs dcs;
        CDevice device(dcs, clock, damages, axis);
        device.m_statusword = static_cast<uint16_t>(damages.Next() | damages.Next() << 8);
        const auto run = [&](uint32_t commandId, uint32_t* answer) {
            CCommand_KMX_StateMachine command(commandId);
            command.SetGateway(&gateway);
            command.Execute(&dcs, CScriptedKora3Dcs::kHandle, 0);
            command.SetGateway(nullptr);
            *answer = 0;
            command.GetReturnParameterData(0, answer, sizeof(*answer));
            return command.GetStatus() == CommandStatus::Successful;
        };
        // The state the last statusword answer shows, and whether it carried the state's byte.
        const auto shown = [&]() { return G::DecodeState(device.m_sent); };
        const auto fromDevice = [&]() { return device.m_answered && device.m_sentCount >= 1; };
        const struct
        {
            uint32_t id;
            bool (*holds)(uint8_t);
        } queries[] = {
            {Ids::kGetFaultState, &IsFault},
            {Ids::kGetDisableState, [](uint8_t state) { return (state & 0x4F) == G::kStateSwitchOnDisabled; }},
            {Ids::kGetEnableState, [](uint8_t state) { return state == G::kStateOperationEnabled; }},
            {Ids::kGetQuickStopState, [](uint8_t state) { return state == G::kStateQuickStopActive; }},
        };
        for (int step = 0; step < 6; ++step)
        {
            const uint8_t choice = damages.Next();
            device.m_answered = false;
            uint32_t answer = 0;
            switch (choice % 8)
            {
            case 0:
            case 1:
            case 2:
            case 3:
            {
                const auto& query = queries[choice % 4];
                if (run(query.id, &answer))
                {
                    FuzzCheck(fromDevice(), "a state query that succeeds read the state from the device's bytes");
                    FuzzCheck(answer == (query.holds(shown()) ? 1u : 0u),
                              "a state query answers what the statusword the device sent shows");
                }
                break;
            }
            case 4:
                FuzzCheck(!run(Ids::kSetEnableState, &answer) ||
                              (fromDevice() && shown() == G::kStateOperationEnabled),
                          "an enable that succeeds saw operation enabled");
                break;
            case 5:
                FuzzCheck(!run(Ids::kSetDisableState, &answer) ||
                              (fromDevice() && (shown() == G::kStateSwitchOnDisabled || shown() == G::kStateFault)),
                          "a disable that succeeds saw switch-on disabled or fault");
                break;
            case 6:
                run(Ids::kSetQuickStopState, &answer);
                break;
            default:
            {
                const bool ok = run(Ids::kClearFault, &answer);
                FuzzCheck(!ok || !resetsByState || (fromDevice() && IsFault(shown())),
                          "a fault reset that succeeds saw a fault");
                break;
            }
            }
        }
        // Once the damages are over (the input used up), the next query works.
        for (size_t i = 0; i < size; ++i)
        {
            damages.Next();
        }
        device.m_answered = false;
        uint32_t answer = 0;
        FuzzCheck(run(Ids::kGetFaultState, &answer) && fromDevice() && answer == (IsFault(shown()) ? 1u : 0u),
                  "once the damages end the next query works");
    }
    CDvxClock::Replace(nullptr);
}
}
