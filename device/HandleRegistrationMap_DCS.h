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

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistrationList.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDeviceBase;
class CGateway;
class CProtocolStackManager;

class CHandleRegistration_DCS : public CHandleRegistration
{
public:
    CHandleRegistration_DCS();
    ~CHandleRegistration_DCS() override;

    // A device clone on a protocol stack manager with a non-zero PS handle.
    bool IsInUse() const override;

    // The entry lock for an owner (0 = the calling thread); an owner that holds it passes at
    // once, and one UnlockHandle releases it.
    bool LockHandle(uint32_t owner) { return Lock(owner); }
    bool UnlockHandle(uint32_t owner) { return Unlock(owner); }

private:
    friend class CHandleRegistrationMap_DCS;

    std::unique_ptr<CDeviceBase> m_device;
    CProtocolStackManager* m_protocolStackManager = nullptr;
    uint32_t m_psHandle = 0;
};

class CHandleRegistrationMap_DCS : public CHandleRegistrationList<CHandleRegistration_DCS>
{
public:
    static constexpr uint32_t kFirstHandle = 0x30001;

    // What a handle runs on: its device clone and the protocol stack handle below it.
    struct SRoute
    {
        CDeviceBase* device = nullptr;
        CProtocolStackManager* protocolStackManager = nullptr;
        uint32_t psHandle = 0;
    };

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
    // The route of the entry while it still carries the handle; the caller holds the entry's
    // lock while it uses it.
    bool GetRoute(const CHandleRegistration_DCS& entry, uint32_t handle, SRoute& route) const;
    // The handles in use, in list order.
    std::vector<uint32_t> GetHandles() const;

    // Layer settings of a handle, under its entry lock for the calling thread (taken unless the
    // thread holds it already, inside a transfer, and then left as it was): layer 3 those of
    // the device clone's gateway (a refused setting reports 0x1000000C "Bad parameter" with the
    // registry's producer), layers 2 and below through the protocol stack manager. Any other
    // failure answers 0 without an error.
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo);
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo);
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo);
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo);

private:
    // The layer-3 and lower-layer forms of one layer-parameter operation.
    using DeviceAccess = std::function<bool(CGateway& gateway)>;
    using StackAccess = std::function<bool(CProtocolStackManager& manager, uint32_t psHandle)>;
    bool AccessLayerParameter(int layer, uint32_t handle, const DeviceAccess& deviceAccess,
                              const StackAccess& stackAccess, CErrorInfo* errorInfo);

    std::unique_ptr<CErrorHandling> m_errorHandling;
};
