// A test fixture for the simulator's EtherCAT slave in process: the slave of a model's device, and
// datagrams of one command built, processed by the slave and taken apart.
#pragma once

#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimEtherCatSlave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CSimEtherCatSlaveFixture : public ::testing::Test
{
protected:
    using Bytes = std::vector<uint8_t>;

    // The slave of the configuration's device.
    void MakeSlave(CSimDeviceConfig& config)
    {
        CStdStr error;
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_TRUE(m_device) << error;
        m_slave = std::make_unique<CSimEtherCatSlave>(*m_device, m_faults, config.m_family);
    }

    // One datagram of n data bytes, as the last of its frame.
    static Bytes Datagram(uint8_t command, uint16_t adp, uint16_t ado, const Bytes& data)
    {
        const auto n = static_cast<uint16_t>(data.size());
        Bytes datagram = {command, 0x80, static_cast<uint8_t>(adp & 0xFF), static_cast<uint8_t>(adp >> 8),
                          static_cast<uint8_t>(ado & 0xFF), static_cast<uint8_t>(ado >> 8),
                          static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8), 0, 0};
        datagram.insert(datagram.end(), data.begin(), data.end());
        datagram.push_back(0);
        datagram.push_back(0);
        return datagram;
    }

    static uint16_t WorkingCounter(const Bytes& datagram)
    {
        return static_cast<uint16_t>(datagram[datagram.size() - 2] | datagram[datagram.size() - 1] << 8);
    }

    // The data bytes of a datagram, between its header and its working counter.
    static Bytes DataOf(const Bytes& datagram) { return Bytes(datagram.begin() + 10, datagram.end() - 2); }

    // The datagram as the slave left it.
    Bytes Process(Bytes datagram)
    {
        m_slave->ProcessDatagrams(datagram);
        return datagram;
    }

    CSimFaultPlan m_faults;
    std::unique_ptr<CSimDevice> m_device;
    std::unique_ptr<CSimEtherCatSlave> m_slave;
};
