// The object reads of the Kora4, Kora3 and Soriv EtherCAT gateways through the whole mailbox
// path: the gateway's SDO engine, its mailbox telegrams and the datagram gateway over the scripted
// socket, on which a scripted slave answers. For the table tests of damaged answers and their fuzz
// target alike.
#pragma once

#include "core/command/CommandRoot.h"
#include "device/Command_DCS_Kora3.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Soriv.h"
#include "device_gateways/ethercat/GatewayKora3ToEtherCAT.h"
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/ProtocolStackManager.h"
#include "tests/device_gateways/ethercat/EtherCatCoeSlave.h"
#include "tests/protocol/EtherCatScriptedSocket.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A protocol stack manager that runs each command on the datagram gateway over the scripted
// socket, with the command's time-out or else the stack's 100 ms; a test may look at each command
// before it runs.
class CRoutedEtherCatManager : public CProtocolStackManager
{
public:
    CRoutedEtherCatManager() : CProtocolStackManager(0x5EDA) { m_handle = m_socket.OpenInterfacePort("Socket", "ETH0", nullptr); }

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        if (m_beforeRun)
        {
            m_beforeRun(*command);
        }
        const bool unset = command->GetTimeout() == CCommandRoot::kNoTimeout;
        if (unset)
        {
            command->SetTimeout(100);
        }
        command->SetGateway(&m_gateway);
        command->Execute(&m_socket, m_handle, 0);
        command->SetGateway(nullptr);
        if (unset)
        {
            command->SetTimeout(CCommandRoot::kNoTimeout);
        }
        return command->GetStatus() == CommandStatus::Successful;
    }

    bool GetProtocolStackSettings(uint32_t, uint32_t*, uint32_t* timeout, CErrorInfo*) override
    {
        if (timeout != nullptr)
        {
            *timeout = 500;
        }
        return true;
    }

    CEtherCatScriptedSocket m_socket;
    CGatewayEtherCATToSocket m_gateway;
    uint32_t m_handle = 0;
    std::function<void(const CCommandRoot&)> m_beforeRun;
};

struct SEtherCatFamily
{
    const char* name;
    std::unique_ptr<CGateway> (*makeGateway)();
    std::unique_ptr<CCommandRoot> (*makeCommand)(uint32_t id);
    uint32_t readObject;
    uint32_t initiateRead;
    uint32_t segmentRead;
    uint32_t abortTransfer;
    CEtherCatCoeSlave::SMailbox write;
    CEtherCatCoeSlave::SMailbox read;
};

template <class TGateway>
std::unique_ptr<CGateway> MakeEtherCatGateway()
{
    return std::make_unique<TGateway>();
}

template <class TCommand>
std::unique_ptr<CCommandRoot> MakeEtherCatCommand(uint32_t id)
{
    return std::make_unique<TCommand>(id);
}

inline const SEtherCatFamily kEtherCatKora4 = {"Kora4",  MakeEtherCatGateway<CGatewayKora4ToEtherCAT>, MakeEtherCatCommand<CCommand_DCS_Kora4>,
                        0x70010,  0x70011,
                        0x70012,  0x70016,  {0x1000, 16},
                        {0x1080, 16}};
inline const SEtherCatFamily kEtherCatKora3 = {"Kora3",  MakeEtherCatGateway<CGatewayKora3ToEtherCAT>, MakeEtherCatCommand<CCommand_DCS_Kora3>,
                        0x50010,  0x50012,
                        0x50014,  0x50016,  {0x1000, 0x400},
                        {0x1400, 0x400}};
inline const SEtherCatFamily kEtherCatSoriv = {"Soriv",  MakeEtherCatGateway<CGatewaySorivToEtherCAT>, MakeEtherCatCommand<CCommand_DCS_Soriv>,
                        0x60010,  0x60012,
                        0x60014,  0x60016,  {0x1000, 0x400},
                        {0x1400, 0x400}};
inline const SEtherCatFamily* const kEtherCatFamilies[] = {&kEtherCatKora4, &kEtherCatKora3, &kEtherCatSoriv};

// What a read gave: whether it succeeded, its code and the bytes it returned.
struct SEtherCatReadOutcome
{
    bool ok = false;
    uint32_t code = 0;
    std::vector<uint8_t> data;
    // Whether a segmented read got past its initiate.
    bool initiated = false;
};

class CEtherCatObjectReader
{
public:
    using Bytes = std::vector<uint8_t>;

    // A fresh gateway of the family and a fresh slave without objects.
    void Use(const SEtherCatFamily& family)
    {
        m_family = &family;
        m_gateway = family.makeGateway();
        m_slave = std::make_unique<CEtherCatCoeSlave>(family.write, family.read);
        m_manager.m_socket.m_peer = [this](const Bytes& frame) { return m_slave->Process(frame); };
    }

    template <class T>
    static void Set(CCommandRoot& command, int index, T value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }

    static Bytes ReturnedBytes(const CCommandRoot& command, int index)
    {
        Bytes bytes(command.GetReturnParameterLength(index));
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

    SEtherCatReadOutcome Run(CCommandRoot& command, int dataIndex)
    {
        command.SetTimeout(m_timeout);
        command.SetGateway(m_gateway.get());
        command.Execute(&m_manager, 1, 0);
        command.SetGateway(nullptr);
        SEtherCatReadOutcome outcome;
        outcome.ok = command.GetStatus() == CommandStatus::Successful;
        command.GetErrorCode(&outcome.code);
        outcome.data = ReturnedBytes(command, dataIndex);
        return outcome;
    }

    SEtherCatReadOutcome ReadObject(uint16_t index, uint8_t subIndex, uint32_t length)
    {
        auto command = m_family->makeCommand(m_family->readObject);
        Set(*command, 0, index);
        Set(*command, 1, subIndex);
        Set(*command, 2, length);
        return Run(*command, 1);
    }

    // An initiate and its segments until the last or a failure: the bytes of all of them.
    // afterInitiate runs between the initiate that succeeded and the first segment.
    SEtherCatReadOutcome ReadSegmented(uint16_t index, uint32_t length,
                                       const std::function<void()>& afterInitiate = nullptr)
    {
        auto initiate = m_family->makeCommand(m_family->initiateRead);
        Set(*initiate, 0, index);
        Set(*initiate, 1, uint8_t{0});
        Set(*initiate, 2, length);
        SEtherCatReadOutcome outcome = Run(*initiate, 3);
        uint32_t completeSize = 0;
        initiate->GetReturnParameterData(1, &completeSize, sizeof(completeSize));
        outcome.initiated = outcome.ok;
        if (outcome.ok && afterInitiate)
        {
            afterInitiate();
        }
        const bool kora4 = m_family == &kEtherCatKora4;
        for (uint8_t toggle = 0; outcome.ok && outcome.data.size() < std::min(length, completeSize); toggle ^= 1)
        {
            auto segment = m_family->makeCommand(m_family->segmentRead);
            if (kora4)
            {
                Set(*segment, 0, toggle);
            }
            else
            {
                Set(*segment, 0, uint32_t{toggle});
            }
            Set(*segment, 1, static_cast<uint32_t>(length - outcome.data.size()));
            const SEtherCatReadOutcome part = Run(*segment, 3);
            outcome.ok = part.ok;
            outcome.code = part.code;
            outcome.data.insert(outcome.data.end(), part.data.begin(), part.data.end());
            uint8_t control = 0;
            uint32_t more = 0;
            const bool last = kora4 ? (segment->GetReturnParameterData(1, &control, 1), (control & 2) != 0)
                                    : (segment->GetReturnParameterData(1, &more, 4), more == 0);
            if (last || part.data.empty())
            {
                break;
            }
        }
        return outcome;
    }

    // The abort of an object's transfer with the code, as the device layer sends it.
    SEtherCatReadOutcome AbortTransfer(uint16_t index, uint8_t subIndex, uint32_t abortCode)
    {
        auto command = m_family->makeCommand(m_family->abortTransfer);
        Set(*command, 0, index);
        Set(*command, 1, subIndex);
        Set(*command, 2, abortCode);
        // An abort returns no data.
        return Run(*command, 0);
    }

    // Whether the gateway holds no lock for the commands' owner.
    bool Released()
    {
        auto probe = m_family->makeCommand(m_family->readObject);
        return !m_gateway->CheckLock(probe.get()) && !m_manager.m_gateway.CheckLock(probe.get());
    }

    CEtherCatCoeSlave& Slave() { return *m_slave; }
    CRoutedEtherCatManager& Manager() { return m_manager; }
    // The time-out of every device command (milliseconds).
    uint32_t m_timeout = 200;

private:
    CRoutedEtherCatManager m_manager;
    const SEtherCatFamily* m_family = nullptr;
    std::unique_ptr<CGateway> m_gateway;
    std::unique_ptr<CEtherCatCoeSlave> m_slave;
};
