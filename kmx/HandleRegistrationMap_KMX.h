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

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerParameterAccess.h"
#include "core/registry/LayerHandleRegistration.h"
#include "core/registry/LayerHandleRegistrationMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDeviceCommandSetManager;
class CVirtualDeviceBase;

class CHandleRegistration_KMX
    : public CLayerHandleRegistration<CVirtualDeviceBase, CDeviceCommandSetManager, std::shared_ptr<CVirtualDeviceBase>>
{
public:
    // What a handle stands for; all empty (handle 0) for a free entry.
    struct SRoute
    {
        uint32_t handle = 0;
        std::shared_ptr<CVirtualDeviceBase> virtualDevice;
        CDeviceCommandSetManager* dcsManager = nullptr;
        uint32_t dcsHandle = 0;

        // The parts as the layer managers' shared frames name them.
        CVirtualDeviceBase* Object() const { return virtualDevice.get(); }
        CDeviceCommandSetManager* LowerManager() const { return dcsManager; }
        uint32_t LowerHandle() const { return dcsHandle; }
    };

    // Under the registry's mutex.
    void ReadRoute(SRoute& route) const;
};

class CHandleRegistrationMap_KMX : public CLayerHandleRegistrationMap<CHandleRegistration_KMX>
{
public:
    static constexpr uint32_t kFirstHandle = 0x40001;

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
    // Every entry in list order, free ones included.
    std::vector<SRoute> GetRoutes() const;

protected:
    // Layer 4: the settings of the copy's gateway (a gateway that refuses the name or size, or no
    // gateway, reports 0x1000000C "Bad parameter" with the registry's producer); layers 1 to 3
    // through the DCS manager; any other layer answers 0 without an error.
    bool AccessLayerParameter(int layer, const SRoute& route, const CLayerParameterAccess& access,
                              CErrorInfo* errorInfo) override;
};
