/*
 * Reads and writes device objects by running DCS commands on the manager and handle of the base
 * fixture, so a test can prepare or check the simulated device without going through the gateway
 * under test.
 */
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include "device/Command_DCS_Kora4.h"

namespace
{
constexpr uint32_t kDcsReadObject = 0x70010;
constexpr uint32_t kDcsWriteObject = 0x70013;
}

bool CKora4SimulatorFixture::ReadDeviceObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data,
                                              uint32_t size)
{
    CCommand_DCS_Kora4 command(kDcsReadObject);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    // A handled command may still have failed on the device, so both the manager's answer and the
    // command's status have to agree.
    const bool ok = GetManager()->ExecuteCommand(&command, GetHandle(), 0) != 0 &&
                    command.GetStatus() == CommandStatus::Successful;
    // Assigned after a failure too, so the caller's old bytes are gone either way and the answer
    // must be checked before data is used.
    data = ReturnBytes(command, 1);
    return ok;
}

bool CKora4SimulatorFixture::WriteDeviceObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
{
    CCommand_DCS_Kora4 command(kDcsWriteObject);
    const uint32_t size = static_cast<uint32_t>(data.size());
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, data.data(), size);
    command.SetParameterData(3, &size, sizeof(size));
    return GetManager()->ExecuteCommand(&command, GetHandle(), 0) != 0 &&
           command.GetStatus() == CommandStatus::Successful;
}
