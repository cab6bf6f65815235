// The handle registry of the protocol stack layer: one CHandleRegistrationMap_PS per instance
// key, shared by every protocol stack manager of that key. Each entry (CHandleRegistration_PS)
// is one protocol-stack handle from 0x20001 on: a private copy of a protocol stack bound to an
// interface handle of an interface manager (the interface route) or to the device handle of a
// device that serves as the stack's gateway (the gateway-device route), and the lock that
// serialises the work on the handle, keyed by owner thread id. The registry also forwards a
// handle's layer settings to the stack copy's gateway or to the layer below.
//
// Locks: the registry's mutex guards the list and the fields of the entries and is never held
// while another layer is called; a stack copy is used and deleted only under its entry's lock.
// The interface and port names (or the device name) of a handle are read once, when it is
// registered, so that look-ups by name need not call the layer below.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerParameterAccess.h"
#include "core/registry/LayerHandleRegistration.h"
#include "core/registry/LayerHandleRegistrationMap.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CGatewayDeviceManager;
class CInterfaceManager;
class CLayerManagerBase;
class CProtocolStackBase;

class CHandleRegistration_PS : public CLayerHandleRegistration<CProtocolStackBase, CLayerManagerBase>
{
public:
    // What a handle runs on: its stack copy and the route below it, which is either an interface
    // handle or the device handle of a gateway device; the manager and handle below name
    // whichever it is.
    struct SRoute
    {
        CProtocolStackBase* stack = nullptr;
        CLayerManagerBase* lowerManager = nullptr;
        uint32_t lowerHandle = 0;
        CInterfaceManager* interfaceManager = nullptr;
        uint32_t interfaceHandle = 0;
        CGatewayDeviceManager* deviceManager = nullptr;
        uint32_t deviceHandle = 0;
    };

    CHandleRegistration_PS();
    ~CHandleRegistration_PS() override;

    // Under the registry's mutex.
    void ReadRoute(SRoute& route) const;
    // A command without a time-out of its own waits for the lock at most the stack's time-out.
    uint32_t GetCommandWaitLimit() const override;

private:
    friend class CHandleRegistrationMap_PS;

    // The names go with the route.
    void ClearRouteDetails() override;

    CInterfaceManager* m_interfaceManager = nullptr;
    CGatewayDeviceManager* m_deviceManager = nullptr;
    CStdStr m_interfaceName;
    CStdStr m_portName;
    CStdStr m_deviceName;
};

class CHandleRegistrationMap_PS : public CLayerHandleRegistrationMap<CHandleRegistration_PS>
{
public:
    static constexpr uint32_t kFirstHandle = 0x20001;
    // The name of a port's semaphore: process id (eight upper-case hexadecimal digits),
    // interface name and port name.
    static constexpr const char* kPortSemaphoreFormat = "Process-0x%.8X_%s_%s";

    // An entry in use as the look-ups by name see it.
    struct SEntryView
    {
        uint32_t handle;
        const CStdStr& stackName;
        const CStdStr& interfaceName;
        const CStdStr& portName;
    };

    // A handle on the gateway-device route as the look-ups see it.
    struct SDeviceEntry
    {
        uint32_t handle;
        CStdStr stackName;
        CStdStr deviceName;
        CGatewayDeviceManager* deviceManager;
        uint32_t deviceHandle;
    };

    CHandleRegistrationMap_PS();
    ~CHandleRegistrationMap_PS() override;

    // The registry of the key, shared by all its users (the managers); it goes with the last.
    static CHandleRegistrationMap_PS* GetRegistry(int32_t instanceKey, const void* user);
    static bool ReleaseRegistry(int32_t instanceKey, const void* user);

    // The handle of the entry that holds an equal stack (IsEqual) on the same interface handle
    // of an interface of the same name (without regard to case); otherwise a free entry gets a
    // copy of the stack (Clone) with the port's semaphore, and its handle is answered. 0 when
    // the stack cannot be copied or no route is given.
    uint32_t RegisterInterfaceHandle(const CProtocolStackBase* stack, CInterfaceManager* interfaceManager,
                                     uint32_t interfaceHandle);
    // The same over the gateway-device route: an entry with an equal stack on the same device
    // handle of a device of the same name is reused; a new one gets no semaphore (the gateway
    // device's own handle orders the commands).
    uint32_t RegisterDeviceHandle(const CProtocolStackBase* stack, CGatewayDeviceManager* deviceManager,
                                  uint32_t deviceHandle);
    // The handles on the gateway-device route, in list order.
    std::vector<SDeviceEntry> GetDeviceEntries() const;
    // Whether the handle is registered on the gateway-device route over that device handle.
    bool IsOnDeviceHandle(uint32_t handle, uint32_t deviceHandle) const;
    // Frees the entry of the handle (stack copy deleted, handle 0, route cleared; the entry and
    // its lock stay). The caller holds the entry's lock. False for a handle that is not
    // registered.
    bool ClearEntry(uint32_t handle);
    // Visits every entry in use on the interface route, in list order, until the visitor answers
    // false; under the mutex, so the visitor must not call the registry.
    void ForEachEntry(const std::function<bool(const SEntryView&)>& visit) const;

protected:
    // Layer 2: the settings of the stack copy's gateway (a refused setting reports 0x1000000C
    // "Bad parameter" with the registry's producer); every other layer through the interface
    // manager, except that a text is read from the layers below only (0 without an error above).
    bool AccessLayerParameter(int layer, const SRoute& route, const CLayerParameterAccess& access,
                              CErrorInfo* errorInfo) override;
};
