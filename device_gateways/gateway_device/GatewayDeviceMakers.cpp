/*
 * Registers a maker function for each gateway device name with the CANopen stack, which can then
 * create the matching gateway by name.
 */
#include "device_gateways/gateway_device/GatewayDeviceMakers.h"

#include "device_gateways/gateway_device/GatewayCANopenToKora.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora4.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"
#include "protocol/ProtocolStack_CANopen.h"

namespace
{
// Returns the base pointer type, so that each instantiation has the same signature and fits the
// maker column of the table.
template <class TGateway> std::unique_ptr<CGatewayPStoDevice> MakeGateway()
{
    return std::make_unique<TGateway>();
}

struct SGatewayDeviceMaker
{
    const char* deviceName;
    CProtocolStack_CANopen::DeviceGatewayMaker maker;
};

constexpr SGatewayDeviceMaker kMakers[] = {
    {"KORA", MakeGateway<CGatewayCANopenToKora>},     {"KORA2", MakeGateway<CGatewayCANopenToKora2>},
    {"KORA4", MakeGateway<CGatewayCANopenToKora4>},   {"KORA P", MakeGateway<CGatewayCANopenToLumo>},
    {"KORA2 P", MakeGateway<CGatewayCANopenToLumo2>},
};
}

bool SetGatewayDeviceMakers()
{
    bool all = true;
    for (const SGatewayDeviceMaker& entry : kMakers)
    {
        // The call stands left of the && so that it still runs after an earlier name has failed.
        all = CProtocolStack_CANopen::SetDeviceGatewayMaker(entry.deviceName, entry.maker) && all;
    }
    return all;
}
