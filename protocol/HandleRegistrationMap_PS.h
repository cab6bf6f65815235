// The handle registry of the protocol stack layer: one CHandleRegistrationMap_PS per instance
// key, shared by every protocol stack manager of that key. Each entry (CHandleRegistration_PS)
// is one protocol-stack handle from 0x20001 on: a private copy of a protocol stack bound to an
// interface handle of an interface manager, and the lock that serialises the work on the handle,
// keyed by owner thread id. The registry also forwards a handle's layer settings to the
// stack copy's gateway or to the interface layer.
//
// Locks: the registry's mutex guards the list and the fields of the entries and is never held
// while another layer is called; a stack copy is used and deleted only under its entry's lock.
// The interface and port names of a handle are read once, when it is registered, so that
// look-ups by name need not call the interface layer.
#pragma once

#include "core/error/ErrorHandling.h"
#include "core/error/ErrorInfo.h"
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistrationList.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <functional>
#include <memory>

class CInterfaceManager;
class CProtocolStackBase;

class CHandleRegistration_PS : public CHandleRegistration
{
public:
    CHandleRegistration_PS();
    ~CHandleRegistration_PS() override;

    // A stack copy on an interface route with a non-zero interface handle.
    bool IsInUse() const override;

private:
    friend class CHandleRegistrationMap_PS;

    std::unique_ptr<CProtocolStackBase> m_stack;
    CInterfaceManager* m_interfaceManager = nullptr;
    uint32_t m_interfaceHandle = 0;
    CStdStr m_interfaceName;
    CStdStr m_portName;
};

class CHandleRegistrationMap_PS : public CHandleRegistrationList<CHandleRegistration_PS>
{
public:
    static constexpr uint32_t kFirstHandle = 0x20001;
    // The name of a port's semaphore: process id (eight upper-case hexadecimal digits),
    // interface name and port name.
    static constexpr const char* kPortSemaphoreFormat = "Process-0x%.8X_%s_%s";

    // What a handle runs on: its stack copy and the interface route below it.
    struct SRoute
    {
        CProtocolStackBase* stack = nullptr;
        CInterfaceManager* interfaceManager = nullptr;
        uint32_t interfaceHandle = 0;
    };

    // An entry in use as the look-ups by name see it.
    struct SEntryView
    {
        uint32_t handle;
        const CStdStr& stackName;
        const CStdStr& interfaceName;
        const CStdStr& portName;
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
    // Frees the entry of the handle (stack copy deleted, handle 0, route cleared; the entry and
    // its lock stay). The caller holds the entry's lock. False for a handle that is not
    // registered.
    bool ClearEntry(uint32_t handle);
    // The route of the entry while it still carries the handle; the caller holds the entry's
    // lock while it uses it.
    bool GetRoute(const CHandleRegistration_PS& entry, uint32_t handle, SRoute& route) const;
    // Visits every entry in use, in list order, until the visitor answers false; under the mutex,
    // so the visitor must not call the registry.
    void ForEachEntry(const std::function<bool(const SEntryView&)>& visit) const;

    // Layer settings of a handle: layer 2 those of the stack copy's gateway (a refused setting
    // reports 0x1000000C "Bad parameter"), the layers below through the interface manager. The
    // getters answer layers above 2 with 0 for the text. Under the entry lock of the calling
    // thread, taken unless the thread holds it already (inside a transfer) and then left as it
    // was. Any other failure answers 0 without an error.
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo);
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo);
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* data, uint32_t size,
                           CErrorInfo* errorInfo);
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo);

private:
    using LayerAccess = std::function<bool(const SRoute& route)>;
    bool AccessLayerParameter(uint32_t handle, const LayerAccess& access);

    std::unique_ptr<CErrorHandling> m_errorHandling;
};
