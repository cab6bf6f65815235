// The handle registry of the KMX layer: one CHandleRegistrationMap_KMX per instance key, shared
// by every KMX manager of that key. Each entry (CHandleRegistration_KMX) is one KMX handle from
// 0x40001 on: a copy of the virtual device (with its own KMX-to-DCS gateway and settings), the
// device command set manager that opened the device and the DCS handle below it, and the lock
// that serialises the work on the handle, keyed by owner thread id. The registry also carries a
// handle's layer settings: layer 4 to the copy's gateway, layers 1 to 3 to the DCS manager.
//
// Locks: the registry's mutex guards the list and the fields of the entries and is never held
// while another layer is called. An entry, and the virtual device copy a caller took from it,
// stay valid for that caller after a close or a close-all took them out.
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

class CDeviceCommandSetManager;
class CGateway;
class CVirtualDeviceBase;

class CHandleRegistration_KMX : public CHandleRegistration
{
public:
    CHandleRegistration_KMX();
    ~CHandleRegistration_KMX() override;

    // A virtual device copy, a DCS manager and a DCS handle, all three.
    bool IsInUse() const override;

private:
    friend class CHandleRegistrationMap_KMX;

    CDeviceCommandSetManager* m_dcsManager = nullptr;
    std::shared_ptr<CVirtualDeviceBase> m_virtualDevice;
    uint32_t m_dcsHandle = 0;
};

class CHandleRegistrationMap_KMX : public CHandleRegistrationList<CHandleRegistration_KMX>
{
public:
    static constexpr uint32_t kFirstHandle = 0x40001;

    // What a handle stands for; all empty (handle 0) for a free entry.
    struct SRoute
    {
        uint32_t handle = 0;
        std::shared_ptr<CVirtualDeviceBase> virtualDevice;
        CDeviceCommandSetManager* dcsManager = nullptr;
        uint32_t dcsHandle = 0;
    };

    CHandleRegistrationMap_KMX();
    ~CHandleRegistrationMap_KMX() override;

    // The registry of the key, shared by all its users (the managers); it goes with the last.
    static CHandleRegistrationMap_KMX* GetRegistry(int32_t instanceKey, const void* user);
    static bool ReleaseRegistry(int32_t instanceKey, const void* user);

    // The first free entry (or a new one) gets a clone of the virtual device, the DCS manager and
    // the DCS handle; its handle is answered. 0 when the virtual device cannot be cloned or
    // nothing is given to run on.
    uint32_t RegisterHandle(const CVirtualDeviceBase* virtualDevice, CDeviceCommandSetManager* dcsManager,
                            uint32_t dcsHandle);
    // Frees the entry of the handle (copy let go, handle 0; the entry and its lock stay). False
    // for a handle that is not registered.
    bool ClearEntry(uint32_t handle);
    // How many entries other than the handle's hold the DCS handle.
    size_t CountEntriesSharingDcsHandle(uint32_t handle, uint32_t dcsHandle) const;
    // The route of the entry while it still carries the handle; the caller holds the entry's
    // lock while it uses it for anything but names.
    bool GetRoute(const CHandleRegistration_KMX& entry, uint32_t handle, SRoute& route) const;
    // Every entry in list order, free ones included.
    std::vector<SRoute> GetRoutes() const;

    // Layer settings of a handle under its entry lock for the calling thread (taken unless the
    // thread holds it already, and then left as it was): layer 4 those of the copy's gateway (a
    // gateway that refuses the name or size, or no gateway, reports 0x1000000C "Bad parameter"
    // with the registry's producer), layers 1 to 3 through the DCS manager. A handle that is 0 or
    // not registered, and any other layer, answer 0 without an error.
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo);
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo);
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo);
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo);

private:
    // The layer-4 and lower-layer forms of one layer-parameter operation.
    using GatewayAccess = std::function<bool(CGateway& gateway)>;
    using DeviceAccess = std::function<bool(CDeviceCommandSetManager& manager, uint32_t dcsHandle)>;
    bool AccessLayerParameter(int layer, uint32_t handle, const GatewayAccess& gatewayAccess,
                              const DeviceAccess& deviceAccess, CErrorInfo* errorInfo);

    std::unique_ptr<CErrorHandling> m_errorHandling;
};
