// CGatewayIToDrvOf: an interface-to-driver gateway whose port list comes from device-info handling
// of one kind. It keeps the handling it is given when it is of that kind (none otherwise), starts
// with its error producer and default port settings, and stamps the producer again when error
// handling is set up.
#pragma once

#include "interface/GatewayIToDrv.h"

#include <cstdint>

template <class THandling>
class CGatewayIToDrvOf : public CGatewayIToDrv
{
public:
    bool InitErrorHandling() override
    {
        StampProducer(m_producerName);
        return true;
    }

    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override
    {
        m_deviceInfoHandling = dynamic_cast<THandling*>(handling);
        return true;
    }

protected:
    CGatewayIToDrvOf(const char* producerName, uint32_t defaultBaudrate, uint32_t defaultTimeout)
        : m_producerName(producerName)
    {
        StampProducer(producerName);
        InitPortSettings(defaultBaudrate, defaultTimeout);
    }

    // The settings of the other gateway and its device-info handling.
    void CopyFrom(const CGatewayIToDrvOf& other)
    {
        Assign(other);
        m_deviceInfoHandling = other.m_deviceInfoHandling;
    }

    THandling* m_deviceInfoHandling = nullptr;

private:
    const char* m_producerName;
};
