// CGatewayDeviceManager: what the protocol stack layer asks of a device command set manager when a
// stack is carried through a device that serves as its gateway (CANopen through a drive reached
// over its own serial route). The device command set layer lies above this one: its manager
// derives from this class, and it tells this layer how to make such a manager.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerManagerBase.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CProtocolStackManager;

class CGatewayDeviceManager : public CLayerManagerBase
{
public:
    // Makes a new manager of the instance key.
    using Maker = std::unique_ptr<CGatewayDeviceManager> (*)(int32_t instanceKey);

    using CLayerManagerBase::CLayerManagerBase;

    // Set by the device command set layer before it sets up a stack on a gateway device.
    static void SetMaker(Maker maker);
    // None until the maker is set.
    static std::unique_ptr<CGatewayDeviceManager> CreateManager(int32_t instanceKey);

    // The prototypes of the manager's devices.
    virtual bool IsDeviceName(const CStdStr& deviceName) = 0;
    virtual bool GetDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo) = 0;
    virtual bool GetProtocolStackNameSelection(const CStdStr& deviceName, std::vector<CStdStr>* names,
                                               CErrorInfo* errorInfo) = 0;
    // The device with the stack on one interface (an empty name: no interface), or with all its
    // interfaces.
    virtual bool AddDeviceInterface(const CStdStr& deviceName, const CStdStr& stackName,
                                    const CStdStr& interfaceName, CErrorInfo* errorInfo) = 0;
    virtual bool AddDeviceProtocolStack(const CStdStr& deviceName, const CStdStr& stackName,
                                        CErrorInfo* errorInfo) = 0;
    virtual bool AddProtocolStackManager(const CStdStr& deviceName, std::unique_ptr<CProtocolStackManager> manager) = 0;
    virtual bool FindProtocolStackManager(const CStdStr& deviceName, const CStdStr& stackName,
                                          CProtocolStackManager** manager) = 0;

    // Device handles.
    virtual uint32_t OpenDeviceOnProtocolStackHandle(const CStdStr& deviceName, uint32_t psHandle,
                                                     CErrorInfo* errorInfo) = 0;
    // Frees the handle and leaves its PS handle open.
    virtual bool CloseDeviceOnProtocolStackHandle(uint32_t handle, uint32_t psHandle, CErrorInfo* errorInfo) = 0;
    virtual bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo) = 0;
    virtual bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) = 0;
    virtual bool GetProtocolStackHandle(uint32_t handle, uint32_t* psHandle, CErrorInfo* errorInfo) = 0;
    virtual bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                          CErrorInfo* errorInfo) = 0;
    virtual bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                          CErrorInfo* errorInfo) = 0;
};
