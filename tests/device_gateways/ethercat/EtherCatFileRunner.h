// The file commands of the Soriv EtherCAT gateway through the whole mailbox path: the FoE engine,
// its mailbox telegrams and the datagram gateway over the scripted socket, on which the FoE slave
// answers (mailboxes of 0x400 bytes at 0x1000 and 0x1400, packets of 1012 bytes). For the table
// tests of damaged answers and their fuzz target alike.
#pragma once

#include "device/Command_DCS_Soriv.h"
#include "device_gateways/ethercat/GatewaySorivToEtherCAT.h"
#include "tests/device_gateways/ethercat/EtherCatFoeSlave.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"

#include <string>
#include <vector>

class CEtherCatFileRunner
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint32_t kReadFile = 0x60040;
    static constexpr uint32_t kWriteFile = 0x60041;
    static constexpr uint32_t kPacket = 1012;

    CEtherCatFileRunner()
    {
        m_manager.m_socket.m_peer = [this](const Bytes& frame) { return m_slave.Process(frame); };
    }

    SEtherCatReadOutcome ReadFile(const std::string& name)
    {
        CCommand_DCS_Soriv command(kReadFile);
        SetName(command, name);
        return Run(command, 1);
    }

    SEtherCatReadOutcome WriteFile(const std::string& name, const Bytes& data)
    {
        CCommand_DCS_Soriv command(kWriteFile);
        SetName(command, name);
        command.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        return Run(command, -1);
    }

    // Whether neither gateway holds a lock for the commands' owner.
    bool Released()
    {
        CCommand_DCS_Soriv probe(kReadFile);
        return !m_gateway.CheckLock(&probe) && !m_manager.m_gateway.CheckLock(&probe);
    }

    CEtherCatFoeSlave& Slave() { return m_slave; }
    CRoutedEtherCatManager& Manager() { return m_manager; }
    // The time-out of every device command (milliseconds).
    uint32_t m_timeout = 200;

private:
    static void SetName(CCommandRoot& command, const std::string& name)
    {
        const uint32_t password = 0;
        command.SetParameterData(0, &password, sizeof(password));
        command.SetParameterData(1, name.c_str(), static_cast<uint32_t>(name.size() + 1));
    }

    SEtherCatReadOutcome Run(CCommandRoot& command, int dataIndex)
    {
        command.SetTimeout(m_timeout);
        command.SetGateway(&m_gateway);
        command.Execute(&m_manager, 1, 0);
        command.SetGateway(nullptr);
        SEtherCatReadOutcome outcome;
        outcome.ok = command.GetStatus() == CommandStatus::Successful;
        command.GetErrorCode(&outcome.code);
        if (dataIndex >= 0)
        {
            outcome.data = CEtherCatObjectReader::ReturnedBytes(command, dataIndex);
        }
        return outcome;
    }

    CRoutedEtherCatManager m_manager;
    CGatewaySorivToEtherCAT m_gateway;
    CEtherCatFoeSlave m_slave{0x1000, 0x400, 0x1400, 0x400};
};
