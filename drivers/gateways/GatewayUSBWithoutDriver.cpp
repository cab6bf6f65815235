/*
 * Stands in for a USB gateway with no port names and no driver calls, and the producer name it
 * stamps on its errors is set both at construction and by InitErrorHandling. Clone builds a fresh
 * object, then copies the state with Assign.
 */
#include "drivers/gateways/GatewayUSBWithoutDriver.h"

#include "core/error/ErrorCodes.h"

namespace
{
constexpr const char* kProducerName = "GatewayUSBWithoutDriver";
}

CGatewayUSBWithoutDriver::CGatewayUSBWithoutDriver()
{
    StampProducer(kProducerName);
}

std::unique_ptr<CGateway> CGatewayUSBWithoutDriver::Clone() const
{
    auto clone = std::make_unique<CGatewayUSBWithoutDriver>();
    clone->Assign(*this);
    return clone;
}

bool CGatewayUSBWithoutDriver::InitErrorHandling()
{
    StampProducer(kProducerName);
    return true;
}

bool CGatewayUSBWithoutDriver::ReadPortNames()
{
    m_portNames.clear();
    return true;
}

bool CGatewayUSBWithoutDriver::OpenPort(const CStdStr&, CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kOpeningPort, errorInfo);
    return false;
}
