// CLayerHandleRegistrationMap: the handle registry of a layer above the interface layer, over
// entries derived from CLayerHandleRegistration: registering a copy of an object on a handle
// below, freeing it, the handles below that entries share, closing a handle, and the four
// settings operations of a handle, which the layer's AccessLayerParameter gives to the copy's
// gateway or to the manager below.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/layer/LayerParameterAccess.h"
#include "core/registry/HandleRegistrationList.h"
#include "core/text/StdStr.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

template <class TEntry>
class CLayerHandleRegistrationMap : public CHandleRegistrationList<TEntry>
{
    using Base = CHandleRegistrationList<TEntry>;

public:
    using SRoute = typename TEntry::SRoute;

    CLayerHandleRegistrationMap(uint32_t firstHandle, int producerLayer, const char* producerName)
        : Base(firstHandle, producerLayer, producerName)
    {
    }

    // Settings of a handle, under its entry lock for the calling thread (taken unless the thread
    // holds it already, inside a transfer, and then left as it was). A handle that is 0 or not
    // registered, or whose lock cannot be had, answers 0 without an error.
    bool SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data, uint32_t size,
                           CErrorInfo* errorInfo)
    {
        return AccessHandleParameter(layer, handle, CLayerParameterAccess::SetValue(name, data, size), errorInfo);
    }
    bool SetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, const CStdStr& text,
                               CErrorInfo* errorInfo)
    {
        return AccessHandleParameter(layer, handle, CLayerParameterAccess::SetText(name, text), errorInfo);
    }
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo)
    {
        return AccessHandleParameter(layer, handle, CLayerParameterAccess::GetValue(name, buffer, size), errorInfo);
    }
    bool GetLayerParameterText(int layer, uint32_t handle, const CStdStr& name, CStdStr* text,
                               CErrorInfo* errorInfo)
    {
        return AccessHandleParameter(layer, handle, CLayerParameterAccess::GetText(name, text), errorInfo);
    }

    // Closes the handle, under its entry lock taken by the rule: closeBelow gives up what the
    // handle holds below (false: the handle stays open and registered, with the errors closeBelow
    // wrote), then the entry is freed (failing: notFreed) and its lock released, a hold of the
    // calling thread included.
    template <class TCloseBelow>
    bool CloseEntry(uint32_t handle, EHandleHold rule, const SHandleFailures& failures, uint32_t notFreed,
                    TCloseBelow&& closeBelow)
    {
        return Base::RunOnEntry(handle, rule, failures, [&](const SRoute& route, CHandleRegistrationHold& hold) {
            if (!closeBelow(route))
            {
                return false;
            }
            if (!FreeRoute(handle))
            {
                failures.Report(notFreed);
                return false;
            }
            hold.Release();
            return true;
        });
    }

    // Whether an entry in use other than the handle's holds the handle below.
    bool IsLowerHandleShared(uint32_t handle, uint32_t lowerHandle) const
    {
        return CountEntriesOnLowerHandle(handle, lowerHandle) != 0;
    }

protected:
    using Object = typename TEntry::Object;
    using LowerManager = typename TEntry::LowerManager;
    using Copy = typename TEntry::Copy;

    // A free entry gets a copy of the object (its Clone) with the route below; its handle is
    // answered. 0 when nothing is given to run on or the object cannot be copied.
    uint32_t RegisterCopy(const Object* object, LowerManager* lowerManager, uint32_t lowerHandle)
    {
        if (object == nullptr || lowerManager == nullptr || lowerHandle == 0)
        {
            return 0;
        }
        Copy copy = object->Clone();
        if (!copy)
        {
            return 0;
        }
        std::lock_guard<CDvxLightMutex> lock(this->m_mutex);
        TEntry& entry = this->TakeFreeEntryLocked();
        entry.SetObjects(std::move(copy), lowerManager, lowerHandle);
        return entry.GetHandle();
    }

    // Frees the entry of the handle: the copy is deleted after the mutex was released (its
    // destruction reaches the layers below), the handle becomes 0, the entry and its lock stay.
    // False for a handle that is not registered.
    bool FreeRoute(uint32_t handle)
    {
        Copy released;
        return this->FreeEntry(handle, [&](TEntry& entry) { released = entry.TakeObjects(); });
    }

    // How many entries in use other than the handle's hold the handle below.
    size_t CountEntriesOnLowerHandle(uint32_t handle, uint32_t lowerHandle) const
    {
        std::lock_guard<CDvxLightMutex> lock(this->m_mutex);
        const auto& entries = this->GetEntriesLocked();
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return entry->IsInUse() && entry->GetHandle() != handle && entry->m_lowerHandle == lowerHandle;
        }));
    }

    // The layer's part of a settings operation on the route of a registered handle: which layers
    // its own gateway serves and which the manager below.
    virtual bool AccessLayerParameter(int layer, const SRoute& route, const CLayerParameterAccess& access,
                                      CErrorInfo* errorInfo) = 0;

private:
    bool AccessHandleParameter(int layer, uint32_t handle, const CLayerParameterAccess& access, CErrorInfo* errorInfo)
    {
        return Base::RunOnEntry(handle, EHandleHold::KeepOwnersHold, SHandleFailures{}, [&](const SRoute& route) {
            return AccessLayerParameter(layer, route, access, errorInfo);
        });
    }
};
