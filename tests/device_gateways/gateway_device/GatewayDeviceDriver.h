// Runs CANopen protocol-stack commands on a gateway through a gateway device, as the CANopen stack
// does (the command carries the gateway and executes on the scripted device layer), under one
// lock owner, and reads their outcome.
#pragma once

#include "core/gateway/Gateway.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/device_gateways/gateway_device/ScriptedDeviceLayer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace GatewayDeviceTests
{
struct SUploadSegment
{
    bool ok = false;
    uint32_t count = 0;
    bool last = false;
    DeviceBytes data;
    uint32_t abortCode = 0;
};

class CGatewayDeviceDriver
{
public:
    CGatewayDeviceDriver(CGateway& gateway, CScriptedDeviceLayer& layer, uint32_t lockOwner = 0);

    // A command of the id with its defaults and the driver's lock owner.
    std::unique_ptr<CCommand_PS_CANopen> Make(uint32_t commandId) const;
    // Executes it: its answer (1 handled and succeeded), and its error code afterwards.
    int Run(CCommand_PS_CANopen& command) const;
    static uint32_t ErrorOf(const CCommandRoot& command);

    // Initiate SDO Download.
    std::unique_ptr<CCommand_PS_CANopen> InitiateDownload(uint32_t cobId, uint16_t index, uint8_t subIndex,
                                                          bool expedited, bool sizeIndicated, uint8_t nonValid,
                                                          const DeviceBytes& data) const;
    // A segmented download of the bytes in 7-byte CAN segments, stopping at the first failure;
    // the last command's error code (0 when all succeeded).
    uint32_t Download(uint32_t cobId, uint16_t index, uint8_t subIndex, const DeviceBytes& data) const;
    // The bytes in 7-byte CAN segments, the last one marked so, stopping at the first failure: the
    // command that failed, or none when all succeeded. beforeEach runs before each segment goes.
    std::unique_ptr<CCommand_PS_CANopen> DownloadSegments(uint32_t cobId, const DeviceBytes& data,
                                                          const std::function<void()>& beforeEach = {}) const;
    std::unique_ptr<CCommand_PS_CANopen> DownloadSegment(uint32_t cobId, const DeviceBytes& segment,
                                                         bool last) const;
    std::unique_ptr<CCommand_PS_CANopen> InitiateUpload(uint32_t cobId, uint16_t index, uint8_t subIndex) const;
    SUploadSegment UploadSegment(uint32_t cobId) const;

    // Whether the driver's owner holds the gateway's lock.
    bool HoldsLock() const;

private:
    CGateway& m_gateway;
    CScriptedDeviceLayer& m_layer;
    uint32_t m_lockOwner;
};

template <class T> void SetInput(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}
inline void SetInputBytes(CCommandRoot& command, int index, const DeviceBytes& bytes)
{
    command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
template <class T> T ReturnOf(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}
DeviceBytes ReturnBytesOf(const CCommandRoot& command, int index);
// The bytes 0, 1, 2, ... of the count.
DeviceBytes Counting(size_t count);
}
