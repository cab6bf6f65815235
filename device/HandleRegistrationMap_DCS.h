// The handle registry of the device command set layer: one CHandleRegistrationMap_DCS per
// instance key, shared by every device command set manager of that key. Each entry
// (CHandleRegistration_DCS) is one DCS handle from 0x30001 on: the clone of the device that runs
// the handle's commands with its own gateway, the protocol stack manager and PS handle below it,
// and the lock that serialises the work on the handle, keyed by owner thread id. The registry
// also carries a handle's layer settings: layer 3 to the clone's gateway, the layers below to the
// protocol stack manager.
//
// Locks: the registry's mutex guards the list and the fields of the entries and is never held
// while another layer is called; a device clone is used and deleted only under its entry's lock.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerParameterAccess.h"
#include "core/registry/LayerHandleRegistration.h"
#include "core/registry/LayerHandleRegistrationMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceBase;
class CProtocolStackManager;

class CHandleRegistration_DCS : public CLayerHandleRegistration<CDeviceBase, CProtocolStackManager>
{
public:
    // What a handle runs on: its device clone and the protocol stack handle below it.
    struct SRoute
    {
        CDeviceBase* device = nullptr;
        CProtocolStackManager* protocolStackManager = nullptr;
        uint32_t psHandle = 0;

        // The parts as the layer managers' shared frames name them.
        CDeviceBase* Object() const { return device; }
        CProtocolStackManager* LowerManager() const { return protocolStackManager; }
        uint32_t LowerHandle() const { return psHandle; }
    };

    CHandleRegistration_DCS();
    ~CHandleRegistration_DCS() override;

    // The entry lock for an owner (0 = the calling thread); an owner that holds it passes at
    // once, and one UnlockHandle releases it.
    bool LockHandle(uint32_t owner) { return Lock(owner); }
    bool UnlockHandle(uint32_t owner) { return Unlock(owner); }

    // Under the registry's mutex.
    void ReadRoute(SRoute& route) const;
};

class CHandleRegistrationMap_DCS : public CLayerHandleRegistrationMap<CHandleRegistration_DCS>
{
public:
    static constexpr uint32_t kFirstHandle = 0x30001;

    CHandleRegistrationMap_DCS();
    ~CHandleRegistrationMap_DCS() override;

    // The registry of the key, shared by all its users (the managers); it goes with the last.
    static CHandleRegistrationMap_DCS* GetInstance(int32_t instanceKey, const void* user);
    static bool ReleaseInstance(int32_t instanceKey, const void* user);

    // A free entry (the first one, or a new one) gets a clone of the device with the manager and
    // the PS handle; its handle is answered. 0 when the device cannot be cloned or nothing is
    // given to run on.
    uint32_t RegisterHandle(const CDeviceBase* device, CProtocolStackManager* protocolStackManager,
                            uint32_t psHandle);
    // Frees the entry of the handle (clone deleted, handle 0, route cleared; the entry and its
    // lock stay). The caller holds the entry's lock. False for a handle that is not registered.
    bool UnregisterHandle(uint32_t handle);
    // True when no entry but the handle's holds the PS handle.
    bool IsProtocolStackHandleUnshared(uint32_t handle, uint32_t psHandle) const;
    // The handles in use, in list order.
    std::vector<uint32_t> GetHandles() const;

protected:
    // Layer 3: the settings of the device clone's gateway (a refused setting reports 0x1000000C
    // "Bad parameter" with the registry's producer); layers 2 and below through the protocol
    // stack manager; any other layer answers 0 without an error.
    bool AccessLayerParameter(int layer, const SRoute& route, const CLayerParameterAccess& access,
                              CErrorInfo* errorInfo) override;
};
