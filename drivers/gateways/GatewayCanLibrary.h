// CGatewayCanLibrary: the interface-to-driver gateways of the CAN adapters whose driver handle has
// one shape (Vector, Kvaser): every adapter and port operation is one call of the handle, the
// rescan replaces the records of the bus's device-info handling, and the frames have 11-bit
// identifiers. A leaf names its class, producer and rescan lock. A clone shares the adapter channel
// and the open port of the gateway it was cloned from.
#pragma once

#include "core/error/ErrorCodes.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/GatewayCanBase.h"
#include "drivers/handles/ListedOnce.h"

#include <memory>
#include <vector>

template <class THandle, class THandling>
class CGatewayCanLibrary : public CGatewayCanBase
{
public:
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override
    {
        m_deviceInfoHandling = dynamic_cast<THandling*>(handling);
        return true;
    }

    // The channel names of the interface name's record.
    bool ReadPortNames() override
    {
        const auto* record = m_deviceInfoHandling != nullptr ? m_deviceInfoHandling->FindDeviceInfo(m_interfaceName)
                                                             : nullptr;
        if (record == nullptr)
        {
            return false;
        }
        for (const CStdStr& channel : record->GetChannelNames())
        {
            AddPortName(channel);
        }
        return true;
    }

    // 0x10000002 without handling, 0x10000007 without record, 0x20000001 when it does not open.
    bool OpenInterface(const CStdStr& interfaceName, CErrorInfo* errorInfo) override
    {
        if (m_deviceInfoHandling == nullptr)
        {
            SetError(ErrorCode::kNullPointer, errorInfo);
            return false;
        }
        const auto* record = m_deviceInfoHandling->FindDeviceInfo(interfaceName);
        if (record == nullptr)
        {
            SetError(ErrorCode::kBadInterfaceName, errorInfo);
            return false;
        }
        return Report(m_handle.OpenDevice(*record), ErrorCode::kOpeningInterface, errorInfo);
    }
    bool CloseInterface(CErrorInfo* errorInfo) override
    {
        return Report(m_handle.CloseDevice(), ErrorCode::kClosingInterface, errorInfo);
    }
    bool OpenPort(const CStdStr& portName, CErrorInfo* errorInfo) override
    {
        return Report(m_handle.OpenPort(portName), ErrorCode::kOpeningPort, errorInfo);
    }
    bool ClosePort(CErrorInfo* errorInfo) override
    {
        return Report(m_handle.ClosePort(), ErrorCode::kPortNotOpen, errorInfo);
    }
    bool ResetPort(CErrorInfo* errorInfo) override
    {
        return Report(m_handle.ResetPort(), ErrorCode::kResettingPort, errorInfo);
    }
    // Straight to the handle, which knows its rates; the gateway's current settings stay.
    bool SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo* errorInfo) override
    {
        return Report(m_handle.SetPortSettings(baudrate, timeout), ErrorCode::kConfiguringPortSettings, errorInfo);
    }
    bool GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo) override
    {
        return Report(m_handle.GetPortSettings(baudrate, timeout), ErrorCode::kGettingPortSettings, errorInfo);
    }
    // Under the leaf's rescan lock; a handle that cannot list changes nothing and answers true.
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override
    {
        CDvxSingleLock lock(&m_rescanLock, true);
        if (m_deviceInfoHandling == nullptr)
        {
            return false;
        }
        std::vector<std::unique_ptr<typename THandling::Record>> scan;
        if (ListDeviceInfosOnce(m_handle, scan))
        {
            m_deviceInfoHandling->ReplaceDeviceInfos(scan, names);
        }
        return true;
    }

    THandle& GetHandle() { return m_handle; }

protected:
    CGatewayCanLibrary(const char* className, const char* producerName, CDvxCriticalSection& rescanLock)
        : CGatewayCanBase(className, producerName, false), m_rescanLock(rescanLock)
    {
        // Kept for the first open although no port is open yet.
        m_handle.SetPortSettings(m_currentBaudrate, m_currentTimeout);
    }

    // The leaf's Clone: a copy of the settings that shares the handling, channel and open port.
    template <class TLeaf>
    std::unique_ptr<CGateway> CloneAs() const
    {
        auto clone = std::make_unique<TLeaf>();
        clone->Assign(*this);
        clone->m_deviceInfoHandling = m_deviceInfoHandling;
        clone->m_handle.ShareOpenPort(m_handle);
        return clone;
    }

    bool TransmitFrame(uint32_t identifier, bool remote, uint8_t dlc, const uint8_t* data, uint32_t byteCount,
                       bool) override
    {
        return m_handle.TransmitFrame(identifier, remote, dlc, data, byteCount);
    }
    bool ReceiveFrame(uint32_t timeout, bool, SReceivedFrame& frame) override
    {
        return m_handle.ReceiveFrame(timeout, &frame.identifier, &frame.remote, &frame.dlc, &frame.data);
    }
    bool ReceiveFilteredFrame(uint32_t identifier, bool remote, uint32_t timeout, bool, SReceivedFrame& frame) override
    {
        return m_handle.ReceiveFilteredFrame(identifier, remote, timeout, &frame.identifier, &frame.remote,
                                             &frame.dlc, &frame.data);
    }

private:
    bool Report(bool result, uint32_t code, CErrorInfo* errorInfo) const
    {
        if (!result)
        {
            SetError(code, errorInfo);
        }
        return result;
    }

    THandle m_handle;
    THandling* m_deviceInfoHandling = nullptr;
    CDvxCriticalSection& m_rescanLock;
};
