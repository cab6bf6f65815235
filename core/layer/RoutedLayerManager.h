// CRoutedLayerManager: the part that the KMX and the device command set managers share, over a
// handle registry whose entries each hold the handle's own copy of one of the layer's objects
// and the manager and handle of the layer below (a route). It takes the registry of its instance
// key, and runs the operations that a handle passes along its route the same way in both
// layers: journals, command information, the gateway locking mode, the layer settings, the
// manager of a layer, and the frames of a handle's command, per-handle work, forwarding to the
// layer below and a single close. TBase is the layer's manager interface; TRegistry's route
// names its parts through Object(), LowerManager() and LowerHandle().
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/error/ErrorInfo.h"
#include "core/layer/LayerManagerBase.h"
#include "core/platform/DvxSingleLock.h"
#include "core/registry/HandleRegistration.h"
#include "core/registry/HandleRegistryDirectory.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <utility>

template <class TBase, class TRegistry>
class CRoutedLayerManager : public TBase
{
public:
    using SRoute = typename TRegistry::SRoute;

    explicit CRoutedLayerManager(int32_t instanceKey)
        : TBase(instanceKey)
        , m_registry(CHandleRegistryDirectory<TRegistry>::GetRegistry(instanceKey, RegistryUser()))
    {
    }
    ~CRoutedLayerManager() override { ReleaseRegistry(); }

    // The journal of the handle's copy and of the handle below it.
    bool SetHandleJournal(uint32_t handle, CCommandJournal* journal) override
    {
        return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
            route.Object()->SetJournal(journal);
            route.LowerManager()->SetHandleJournal(route.LowerHandle(), journal);
            return true;
        });
    }
    bool ResetHandleJournal(uint32_t handle) override
    {
        return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
            route.Object()->ResetJournal();
            route.LowerManager()->ResetHandleJournal(route.LowerHandle());
            return true;
        });
    }

    // The manager's own layer from the handle's copy, the others from the layer below.
    bool GetCommandInfo(uint32_t handle, int layer, CStdStr* text) override
    {
        SRoute route;
        if (m_registry == nullptr || !m_registry->FindRoute(handle, route))
        {
            return false;
        }
        if (layer == this->m_layer)
        {
            return route.Object()->GetCommandInfo(text);
        }
        return route.LowerManager()->GetCommandInfo(route.LowerHandle(), layer, text);
    }

    // The locking mode of the copy's gateway and, unless another handle shares it, of the handle
    // below.
    bool SetGatewayLockingMode(uint32_t handle, int mode) override
    {
        SRoute route;
        if (m_registry == nullptr || !m_registry->FindRoute(handle, route) ||
            !route.Object()->SetGatewayLockingMode(mode))
        {
            return false;
        }
        return m_registry->IsLowerHandleShared(handle, route.LowerHandle()) ||
               route.LowerManager()->SetGatewayLockingMode(route.LowerHandle(), mode);
    }

    // Layer settings of a handle, as the registry gives them to the copy's gateway or below.
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo) override
    {
        return m_registry != nullptr && m_registry->SetLayerParameterText(layer, handle, name, text, errorInfo);
    }
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        return m_registry != nullptr && m_registry->SetLayerParameter(layer, handle, name, data, size, errorInfo);
    }
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo) override
    {
        return m_registry != nullptr && m_registry->GetLayerParameterText(layer, handle, name, text, errorInfo);
    }
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        return m_registry != nullptr && m_registry->GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
    }

    // The own layer: this manager and the handle (for any handle); other layers from the manager
    // below of a registered handle.
    bool GetLayerManager(uint32_t handle, int layer, CLayerManagerBase** manager, uint32_t* managerHandle) override
    {
        if (layer == this->m_layer)
        {
            return this->GetOwnLayerManager(handle, manager, managerHandle);
        }
        return RunOnHandle(handle, nullptr, [&](const SRoute& route) {
            return route.LowerManager()->GetLayerManager(route.LowerHandle(), layer, manager, managerHandle);
        });
    }

    TRegistry* GetRegistry() const { return m_registry; }

protected:
    // Lets go of the registry, which goes with the key's last manager and deletes the copies of
    // the handles still open. A manager calls it before it deletes the objects those copies run
    // on; later calls do nothing.
    void ReleaseRegistry()
    {
        if (m_registry != nullptr)
        {
            CHandleRegistryDirectory<TRegistry>::ReleaseRegistry(this->m_instanceKey, RegistryUser());
            m_registry = nullptr;
        }
    }

    // Runs the command on the handle's route (ExecuteInLayerOrBelow); lost answers for a handle
    // that no entry carries. 0 for no command.
    template <class TLost>
    bool ExecuteOnRoute(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle, TLost&& lost)
    {
        return m_registry != nullptr && command != nullptr &&
               m_registry->RunCommandOnEntry(
                   handle, *command,
                   [&](const SRoute& route, bool& keepLock) {
                       return this->ExecuteInLayerOrBelow(*command, *route.Object(), *route.LowerManager(),
                                                          route.LowerHandle(), transactionHandle, keepLock);
                   },
                   std::forward<TLost>(lost));
    }

    // The frame of the per-handle operations: work on the route under the handle's entry lock
    // (a transfer of this thread that keeps the lock keeps it after the call as well);
    // 0x10000003 for a handle that is not registered, 0x10000001 when the entry cannot be locked
    // or lost its handle meanwhile.
    template <class TWork>
    bool RunOnHandle(uint32_t handle, CErrorInfo* errorInfo, TWork&& work)
    {
        return m_registry != nullptr &&
               m_registry->RunOnEntry(handle, EHandleHold::KeepOwnersHold, this->GetHandleFailures(errorInfo),
                                      std::forward<TWork>(work));
    }

    // A per-handle operation that the manager below answers for the handle below: the member is
    // called with the lower handle, the arguments and the error info.
    template <class TMember, class... TArgs>
    bool RunBelow(uint32_t handle, CErrorInfo* errorInfo, TMember member, TArgs&&... args)
    {
        return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
            return (route.LowerManager()->*member)(route.LowerHandle(), std::forward<TArgs>(args)..., errorInfo);
        });
    }

    // The same for an operation that the manager below answers without its errors: a failure
    // there is reported as 0x10000001 with this manager's stamp.
    template <class TMember, class... TArgs>
    bool RunBelowQuietly(uint32_t handle, CErrorInfo* errorInfo, TMember member, TArgs&&... args)
    {
        return RunOnHandle(handle, errorInfo, [&](const SRoute& route) {
            if ((route.LowerManager()->*member)(route.LowerHandle(), std::forward<TArgs>(args)..., nullptr))
            {
                return true;
            }
            this->SetError(TBase::kInternalError, errorInfo);
            return false;
        });
    }

    // The frame of a single close, under the manager lock: closeBelow gives up what the handle
    // holds below (false: the handle stays open), then the entry is freed. A hold of this thread
    // (a transfer that kept the lock) is released with the handle, but kept when the close
    // fails. notLocked is reported when the entry lock cannot be had or the entry lost its handle
    // while this thread waited (closed by another one).
    template <class TCloseBelow>
    bool CloseOnRoute(uint32_t handle, CErrorInfo* errorInfo, uint32_t notLocked, TCloseBelow&& closeBelow)
    {
        CDvxSingleLock managerLock(&this->m_managerLock, true);
        return m_registry != nullptr && m_registry->CloseEntry(handle, EHandleHold::KeepOwnersHold,
                                                               this->GetHandleFailures(errorInfo, notLocked),
                                                               TBase::kInternalError,
                                                               std::forward<TCloseBelow>(closeBelow));
    }

    TRegistry* m_registry = nullptr;

private:
    const void* RegistryUser() const { return this; }
};
