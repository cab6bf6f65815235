// A test fixture for the Kora4 family gateways: the simulated Kora4 device (or a device of its
// model under another name) on "ZELTO SERIAL V2" / "RS232", with object access straight through
// the DCS layer beside the gateway under test.
#pragma once

#include "tests/family_gateways/SimulatorFixture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CKora4SimulatorFixture : public CSimulatorFixture
{
protected:
    std::string ModelName() const override { return "Kora4"; }
    // "KORA4", or "QUEL" for the other device of the model.
    std::string DeviceName() const override { return "KORA4"; }

    // Object access straight through the DCS layer, to set up or check the device beside the
    // gateway under test; answers whether the device accepted it.
    bool ReadDeviceObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data, uint32_t size);
    bool WriteDeviceObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data);
    template <class TValue>
    TValue ReadDeviceValue(uint16_t index, uint8_t subIndex)
    {
        std::vector<uint8_t> data;
        TValue value{};
        if (ReadDeviceObject(index, subIndex, data, sizeof(TValue)) && data.size() >= sizeof(TValue))
        {
            std::memcpy(&value, data.data(), sizeof(TValue));
        }
        return value;
    }
    template <class TValue>
    bool WriteDeviceValue(uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> data(sizeof(TValue));
        std::memcpy(data.data(), &value, sizeof(TValue));
        return WriteDeviceObject(index, subIndex, data);
    }
};

// The simulated drive and one gateway of the class.
template <class TGateway>
using CKora4GatewaySimulatorTest = CGatewayOnSimulatorTest<TGateway, CKora4SimulatorFixture>;
