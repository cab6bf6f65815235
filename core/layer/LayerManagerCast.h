// LayerManagerCast: the dynamic_cast of the layer manager a gateway is given to the manager class it
// works with. A gateway asks it for every command, nearly always of a manager of one class: the
// dynamic type that passed last is kept, so that such a cast costs a compare of the type's identity.
#pragma once

#include "core/layer/LayerManagerBase.h"

#include <atomic>
#include <typeinfo>

template <class TManager>
TManager* LayerManagerCast(CLayerManagerBase* manager)
{
    // A type_info object lives as long as the program: the one kept names a class that passed.
    static std::atomic<const std::type_info*> s_passed{nullptr};
    if (manager == nullptr)
    {
        return nullptr;
    }
    const std::type_info* type = &typeid(*manager);
    if (type == s_passed.load(std::memory_order_relaxed))
    {
        return static_cast<TManager*>(manager);
    }
    auto* cast = dynamic_cast<TManager*>(manager);
    // Kept only when the plain cast of this class's object lands on the same manager (the
    // manager base is not repeated in it).
    if (cast != nullptr && cast == static_cast<TManager*>(manager))
    {
        s_passed.store(type, std::memory_order_relaxed);
    }
    return cast;
}
