// CLayerHandleRegistration: an entry of the handle registry of a layer above the interface
// layer. A handle there stands for the handle's own copy of one of the layer's objects (with a
// gateway of its own, so that its settings belong to the handle), the manager of the layer below
// and the handle it opened there. The layers derive their entries from it and name the route
// that the managers take from an entry.
#pragma once

#include "core/registry/HandleRegistration.h"

#include <cstdint>
#include <memory>

template <class TEntry>
class CLayerHandleRegistrationMap;

template <class TObject, class TLowerManager, class TCopy = std::unique_ptr<TObject>>
class CLayerHandleRegistration : public CHandleRegistration
{
public:
    using Object = TObject;
    using LowerManager = TLowerManager;
    using Copy = TCopy;

    // A copy on a lower manager with a non-zero handle there.
    bool IsInUse() const override { return m_copy != nullptr && m_lowerManager != nullptr && m_lowerHandle != 0; }

protected:
    template <class TEntry>
    friend class CLayerHandleRegistrationMap;

    // Read and written under the registry's mutex.
    void SetObjects(TCopy copy, TLowerManager* lowerManager, uint32_t lowerHandle)
    {
        m_copy = std::move(copy);
        m_lowerManager = lowerManager;
        m_lowerHandle = lowerHandle;
    }
    // Empties the entry; the copy goes to the caller, who lets it go after the mutex was released.
    TCopy TakeObjects()
    {
        m_lowerManager = nullptr;
        m_lowerHandle = 0;
        ClearRouteDetails();
        return std::move(m_copy);
    }
    // What a layer keeps about the route besides the objects goes with them.
    virtual void ClearRouteDetails() {}

    TCopy m_copy;
    TLowerManager* m_lowerManager = nullptr;
    uint32_t m_lowerHandle = 0;
};
