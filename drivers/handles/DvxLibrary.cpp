#include "drivers/handles/DvxLibrary.h"

#include "core/platform/DvxClock.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

// A library that was found stays loaded for the life of the process, as a loaded DLL stays: every
// open of a device makes the handles of every protocol stack again, and loading a library anew
// maps and relocates it each time. The entry points looked up in it are kept beside it, found by
// the address of the name's text (the tables name them with literals, so a handle made again finds
// each one by one hash and one comparison of the text).
struct SEntryPointAddress
{
    std::string name;
    void* address = nullptr;
};

struct SLoadedLibrary
{
    void* module = nullptr;
    std::unordered_map<const char*, SEntryPointAddress> entryPoints;
};

struct SLoadedLibraries
{
    std::mutex mutex;
    std::map<std::string, SLoadedLibrary, std::less<>> byFileName;
};

SLoadedLibraries& LoadedLibraries()
{
    static SLoadedLibraries* loaded = new SLoadedLibraries();
    return *loaded;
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
    SLoadedLibraries& loaded = LoadedLibraries();
    std::lock_guard<std::mutex> lock(loaded.mutex);
    auto library = loaded.byFileName.find(std::string_view(fileName));
    if (library == loaded.byFileName.end())
    {
        if (WasMissingJustNow(fileName))
        {
            return false;
        }
        void* module = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        NoteSearch(fileName, module != nullptr);
        if (module == nullptr)
        {
            return false;
        }
        library = loaded.byFileName.emplace(fileName, SLoadedLibrary{module, {}}).first;
    }
    m_module = library->second.module;
    m_addresses.reserve(m_addresses.size() + count);
    bool complete = true;
    for (size_t i = 0; i < count; ++i)
    {
        SEntryPointAddress& entryPoint = library->second.entryPoints[table[i].name];
        if (entryPoint.name != table[i].name)
        {
            entryPoint = {table[i].name, dlsym(m_module, table[i].name)};
        }
        m_addresses.push_back(table[i].address);
        *table[i].address = entryPoint.address;
        complete = complete && (*table[i].address != nullptr || !table[i].required);
    }
    if (!complete)
    {
        Free();
    }
    return complete;
}

bool CDvxLibrary::Probe(const char* fileName, std::string* reason)
{
    SLoadedLibraries& loaded = LoadedLibraries();
    std::lock_guard<std::mutex> lock(loaded.mutex);
    if (loaded.byFileName.count(std::string_view(fileName)) != 0)
    {
        return true;
    }
    void* module = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    NoteSearch(fileName, module != nullptr);
    if (module == nullptr)
    {
        const char* error = dlerror();
        *reason = error != nullptr ? error : "not found";
        return false;
    }
    loaded.byFileName.emplace(fileName, SLoadedLibrary{module, {}});
    return true;
}

void CDvxLibrary::Free()
{
    if (m_module == nullptr)
    {
        return;
    }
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
