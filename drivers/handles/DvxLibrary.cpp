#include "drivers/handles/DvxLibrary.h"

#include "core/platform/DvxClock.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace
{
// When each library that could not be found was last looked for, shared by every handle: a
// failed search maps and unmaps the loader's cache, and every protocol stack of an open makes
// the same handles.
struct SMissingLibraries
{
    std::mutex mutex;
    std::map<std::string, uint64_t> lastSearch;
};

SMissingLibraries& MissingLibraries()
{
    static SMissingLibraries missing;
    return missing;
}

bool WasMissingJustNow(const char* fileName)
{
    SMissingLibraries& missing = MissingLibraries();
    std::lock_guard<std::mutex> lock(missing.mutex);
    const auto found = missing.lastSearch.find(fileName);
    return found != missing.lastSearch.end() &&
           CDvxClock::NowMilliseconds() - found->second < CDvxLibrary::kMissingRetryMilliseconds;
}

void NoteSearch(const char* fileName, bool found)
{
    SMissingLibraries& missing = MissingLibraries();
    std::lock_guard<std::mutex> lock(missing.mutex);
    if (found)
    {
        missing.lastSearch.erase(fileName);
    }
    else
    {
        missing.lastSearch[fileName] = CDvxClock::NowMilliseconds();
    }
}
} // namespace

CDvxLibrary::~CDvxLibrary()
{
    Free();
}

bool CDvxLibrary::Load(const char* fileName, const SEntryPoint* table, size_t count)
{
    if (m_module != nullptr)
    {
        return true;
    }
    if (WasMissingJustNow(fileName))
    {
        return false;
    }
    m_module = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    NoteSearch(fileName, m_module != nullptr);
    if (m_module == nullptr)
    {
        return false;
    }
    bool complete = true;
    for (size_t i = 0; i < count; ++i)
    {
        m_addresses.push_back(table[i].address);
        *table[i].address = dlsym(m_module, table[i].name);
        complete = complete && (*table[i].address != nullptr || !table[i].required);
    }
    if (!complete)
    {
        Free();
    }
    return complete;
}

void CDvxLibrary::Free()
{
    if (m_module == nullptr)
    {
        return;
    }
    dlclose(m_module);
    m_module = nullptr;
    ClearAddresses();
}

void CDvxLibrary::ClearAddresses()
{
    for (void** address : m_addresses)
    {
        *address = nullptr;
    }
    m_addresses.clear();
}
