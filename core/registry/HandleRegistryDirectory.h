// CHandleRegistryDirectory: the process-wide map from instance key to the handle registry of
// that key, for one registry class. The first manager of a key makes the registry, every
// further manager of the key shares it, and it goes with the last one; the map itself exists
// only while it holds a registry. Managers may be made and deleted on several threads at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

template <class TRegistry>
class CHandleRegistryDirectory
{
public:
    // The registry of the key, made on first use; the user (a manager) is added to its users
    // once.
    static TRegistry* GetRegistry(int32_t instanceKey, const void* user)
    {
        SHolder& holder = GetHolder();
        std::lock_guard<std::mutex> lock(holder.mutex);
        if (!holder.map)
        {
            holder.map = std::make_unique<std::map<int32_t, SSingleton>>();
        }
        SSingleton& singleton = (*holder.map)[instanceKey];
        if (!singleton.registry)
        {
            singleton.registry = std::make_unique<TRegistry>();
        }
        if (std::find(singleton.users.begin(), singleton.users.end(), user) == singleton.users.end())
        {
            singleton.users.push_back(user);
        }
        return singleton.registry.get();
    }

    // Takes every occurrence of the user out of the key's users; the registry goes with its last
    // user. False when the key has no registry or the user was not among its users.
    static bool ReleaseRegistry(int32_t instanceKey, const void* user)
    {
        // Declared before the lock, so the registry is deleted after the lock is released.
        std::unique_ptr<TRegistry> released;
        SHolder& holder = GetHolder();
        std::lock_guard<std::mutex> lock(holder.mutex);
        if (!holder.map)
        {
            return false;
        }
        const auto found = holder.map->find(instanceKey);
        if (found == holder.map->end())
        {
            return false;
        }
        std::vector<const void*>& users = found->second.users;
        const auto removed = std::remove(users.begin(), users.end(), user);
        const bool wasUser = removed != users.end();
        users.erase(removed, users.end());
        if (users.empty())
        {
            released = std::move(found->second.registry);
            holder.map->erase(found);
            if (holder.map->empty())
            {
                holder.map.reset();
            }
        }
        return wasUser;
    }

private:
    struct SSingleton
    {
        std::unique_ptr<TRegistry> registry;
        std::vector<const void*> users;
    };

    struct SHolder
    {
        std::mutex mutex;
        std::unique_ptr<std::map<int32_t, SSingleton>> map;
    };

    static SHolder& GetHolder()
    {
        static SHolder holder;
        return holder;
    }
};
