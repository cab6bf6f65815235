/*
 * Answers questions about a CANopen node's identity and network, giving 1 with the value filled in
 * or 0 when it cannot be had. Node id, name, bit rate and net number come from the device's
 * communication wrapper; network name and serial number come from the CANopen device itself.
 */
#include "exportimport/engine/jobs/CANopenCommissioningQuery.h"

#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"

namespace
{
// Folds a missing device and a missing wrapper into one null, so the callers need a single test.
CExportImportCommunicationWrapper* WrapperOf(CParameterDevice* device)
{
    return device != nullptr ? device->GetCommunication() : nullptr;
}
}

int CCANopenCommissioningQuery::GetNodeId(CParameterDevice* device, uint8_t& nodeId)
{
    CExportImportCommunicationWrapper* wrapper = WrapperOf(device);
    uint16_t wide = 0;
    if (wrapper == nullptr || wrapper->GetNodeId(wide) == 0)
    {
        return 0;
    }
    // Only the low byte is kept, so 0x017F would give 0x7F. On failure nodeId is left as the
    // caller set it.
    nodeId = static_cast<uint8_t>(wide & 0xFF);
    return 1;
}

int CCANopenCommissioningQuery::GetNodeName(CParameterDevice* device, CStdStr& name)
{
    CExportImportCommunicationWrapper* wrapper = WrapperOf(device);
    return wrapper != nullptr && wrapper->GetDeviceName(name) != 0 ? 1 : 0;
}

int CCANopenCommissioningQuery::GetBaudrate(CParameterDevice* device, uint32_t& kbitPerSecond)
{
    CExportImportCommunicationWrapper* wrapper = WrapperOf(device);
    uint16_t rate = 0;
    if (wrapper == nullptr || wrapper->GetCanBitRate(rate) == 0)
    {
        return 0;
    }
    kbitPerSecond = rate;
    return 1;
}

int CCANopenCommissioningQuery::GetNetNumber(CParameterDevice* device, uint32_t& netNumber)
{
    CExportImportCommunicationWrapper* wrapper = WrapperOf(device);
    int networkId = 0;
    if (wrapper == nullptr || wrapper->GetRemoteNetworkId(networkId) == 0)
    {
        return 0;
    }
    // A negative id wraps around: -1 becomes 4294967295.
    netNumber = static_cast<uint32_t>(networkId);
    return 1;
}

int CCANopenCommissioningQuery::GetNetworkName(CParameterDevice* device, CStdStr& name)
{
    // The wrapper test also rules out a null device before the cast pointer is used, and makes a
    // device without communication give 0.
    return WrapperOf(device) != nullptr && AsCANopen(device)->GetNetworkName(name) != 0 ? 1 : 0;
}

int CCANopenCommissioningQuery::GetLssSerialNumber(CParameterDevice* device, uint32_t& serialNumber)
{
    // Asks for a device only, not for its wrapper, unlike the other queries.
    return device != nullptr && AsCANopen(device)->GetSerialNumber(serialNumber) != 0 ? 1 : 0;
}

CCANopenParameterDevice* CCANopenCommissioningQuery::AsCANopen(CParameterDevice* device)
{
    // The cast is not checked at run time, so callers must pass a device that really is a
    // CCANopenParameterDevice.
    return static_cast<CCANopenParameterDevice*>(device);
}
