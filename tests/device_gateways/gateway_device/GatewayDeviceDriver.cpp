/*
 * Builds CANopen commands input by input, runs them on a gateway over the scripted layer and turns
 * their returns into values that a test can compare. Commands come from Make, which gives them the
 * driver's lock owner, and go through Run, which lends them the gateway for the time of the call.
 * A segmented transfer is an initiate followed by segments under the same COB-ID; its progress
 * lives in the gateway, not in the driver, so the calls must come in that order.
 */
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"

#include <algorithm>

namespace GatewayDeviceTests
{
namespace
{
using C = CCommand_PS_CANopen;
}

// Gateway and layer are kept by reference and must outlive the driver.
CGatewayDeviceDriver::CGatewayDeviceDriver(CGateway& gateway, CScriptedDeviceLayer& layer, uint32_t lockOwner)
    : m_gateway(gateway), m_layer(layer), m_lockOwner(lockOwner)
{
}

std::unique_ptr<CCommand_PS_CANopen> CGatewayDeviceDriver::Make(uint32_t commandId) const
{
    auto command = std::make_unique<C>(commandId);
    // The gateway tells lock holders apart by this owner, so the commands of one transfer need the
    // same one.
    command->GetLayerParameterStack()->SetLockOwner(m_lockOwner);
    command->SetTimeout(500);
    return command;
}

int CGatewayDeviceDriver::Run(CCommand_PS_CANopen& command) const
{
    // The gateway is attached just for the call. Tests keep the command afterwards to read its
    // returns, and it should not hold a pointer to a gateway that may be gone by then.
    command.SetGateway(&m_gateway);
    const int result = command.Execute(&m_layer, CScriptedDeviceLayer::kHandle, 0);
    command.SetGateway(nullptr);
    return result;
}

uint32_t CGatewayDeviceDriver::ErrorOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

std::unique_ptr<CCommand_PS_CANopen> CGatewayDeviceDriver::InitiateDownload(uint32_t cobId, uint16_t index,
                                                                            uint8_t subIndex, bool expedited,
                                                                            bool sizeIndicated, uint8_t nonValid,
                                                                            const DeviceBytes& data) const
{
    auto command = Make(C::kInitiateSdoDownload);
    SetInput(*command, 0, cobId);
    // The COB-ID of the other direction, for example 0x605 - 0x80 = 0x585.
    SetInput(*command, 1, cobId - 0x80);
    // The flags are set as four-byte numbers, while nonValid and subIndex are one byte and index
    // is two; SetInput passes on the size of the type it is given.
    SetInput<uint32_t>(*command, 2, expedited ? 1 : 0);
    SetInput<uint32_t>(*command, 3, sizeIndicated ? 1 : 0);
    SetInput(*command, 4, nonValid);
    SetInput(*command, 5, index);
    SetInput(*command, 6, subIndex);
    SetInputBytes(*command, 7, data);
    Run(*command);
    return command;
}

std::unique_ptr<CCommand_PS_CANopen> CGatewayDeviceDriver::DownloadSegment(uint32_t cobId, const DeviceBytes& segment,
                                                                           bool last) const
{
    auto command = Make(C::kDownloadSdoSegment);
    DeviceBytes padded = segment;
    // A CAN segment has seven data bytes, so a short one is filled with zeros and input 3 tells
    // how many are unused: 5 bytes give 2. The segment must not be longer than 7, or that
    // difference would wrap.
    padded.resize(7, 0);
    SetInput(*command, 0, cobId);
    SetInput(*command, 1, cobId - 0x80);
    SetInput(*command, 3, static_cast<uint8_t>(7 - segment.size()));
    SetInput<uint32_t>(*command, 4, last ? 1 : 0);
    SetInputBytes(*command, 5, padded);
    Run(*command);
    return command;
}

uint32_t CGatewayDeviceDriver::Download(uint32_t cobId, uint16_t index, uint8_t subIndex,
                                        const DeviceBytes& data) const
{
    // The initiate announces the size; the content follows in the segments.
    const DeviceBytes size = Bytes32(static_cast<uint32_t>(data.size()));
    auto initiate = InitiateDownload(cobId, index, subIndex, false, true, 0, size);
    if (initiate->GetStatus() != CommandStatus::Successful)
    {
        return ErrorOf(*initiate);
    }
    const auto failed = DownloadSegments(cobId, data);
    return failed ? ErrorOf(*failed) : 0;
}

std::unique_ptr<CCommand_PS_CANopen> CGatewayDeviceDriver::DownloadSegments(
    uint32_t cobId, const DeviceBytes& data, const std::function<void()>& beforeEach) const
{
    // 600 bytes make 85 segments of 7 and a last one of 5. Empty data runs no segment at all and
    // counts as success.
    for (size_t offset = 0; offset < data.size(); offset += 7)
    {
        const size_t count = std::min<size_t>(7, data.size() - offset);
        const DeviceBytes segment(data.begin() + static_cast<long>(offset),
                                  data.begin() + static_cast<long>(offset + count));
        if (beforeEach)
        {
            beforeEach();
        }
        auto command = DownloadSegment(cobId, segment, offset + count == data.size());
        if (command->GetStatus() != CommandStatus::Successful)
        {
            return command;
        }
    }
    return nullptr;
}

std::unique_ptr<CCommand_PS_CANopen> CGatewayDeviceDriver::InitiateUpload(uint32_t cobId, uint16_t index,
                                                                          uint8_t subIndex) const
{
    auto command = Make(C::kInitiateSdoUpload);
    SetInput(*command, 0, cobId);
    SetInput(*command, 1, cobId - 0x80);
    SetInput(*command, 2, index);
    SetInput(*command, 3, subIndex);
    Run(*command);
    return command;
}

SUploadSegment CGatewayDeviceDriver::UploadSegment(uint32_t cobId) const
{
    auto command = Make(C::kUploadSdoSegment);
    SetInput(*command, 0, cobId);
    SetInput(*command, 1, cobId - 0x80);
    Run(*command);
    SUploadSegment segment;
    segment.ok = command->GetStatus() == CommandStatus::Successful;
    // Return 2 is the number of unused bytes, so 1 gives a count of 6. Test ok first, since the
    // count is computed for a failed command too.
    segment.count = 7u - ReturnOf<uint8_t>(*command, 2);
    segment.last = ReturnOf<uint32_t>(*command, 3) != 0;
    segment.data = ReturnBytesOf(*command, 4);
    segment.abortCode = ReturnOf<uint32_t>(*command, 5);
    return segment;
}

bool CGatewayDeviceDriver::HoldsLock() const
{
    // The probe is not run; it just carries the driver's lock owner into CheckLock.
    auto probe = Make(C::kAbortSdoTransfer);
    return m_gateway.CheckLock(probe.get());
}

DeviceBytes ReturnBytesOf(const CCommandRoot& command, int index)
{
    DeviceBytes bytes(command.GetReturnParameterLength(index));
    // An empty vector may have a null data pointer, so a return without bytes is not fetched.
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

DeviceBytes Counting(size_t count)
{
    DeviceBytes bytes(count);
    for (size_t position = 0; position < count; ++position)
    {
        // The cast wraps, so byte 256 is 0 again.
        bytes[position] = static_cast<uint8_t>(position);
    }
    return bytes;
}
}
