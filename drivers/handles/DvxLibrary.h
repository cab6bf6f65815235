// CDvxLibrary: a vendor library that a driver handle loads at run time. It opens the library by
// its Linux file name through the normal search (LD_LIBRARY_PATH first, so tests can put our
// stand-ins in front of the vendor's library) and looks up a handle's table of entry points.
// Every vendor handle embeds one. A library once found stays loaded for the life of the process,
// with the entry points looked up in it, as a loaded DLL stays; a handle that lets go of it only
// clears its table. A library that cannot be found is looked for again only after
// kMissingRetryMilliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDvxLibrary
{
public:
    // One entry point of a handle's table: its exported name, where its address goes, and
    // whether the library is unusable without it.
    struct SEntryPoint
    {
        const char* name;
        void** address;
        bool required;
    };

    static constexpr uint32_t kMissingRetryMilliseconds = 1000;

    CDvxLibrary() = default;
    CDvxLibrary(const CDvxLibrary&) = delete;
    CDvxLibrary& operator=(const CDvxLibrary&) = delete;
    // Free.
    ~CDvxLibrary();

    // Loads the library (or takes the one the process has loaded under that file name) and looks
    // up every entry point of the table in order (an address not found becomes null). When a
    // required one is missing, the library is let go, every address of the table cleared and the
    // answer is false. Already loaded: true at once. A file name that was not found less than
    // kMissingRetryMilliseconds ago: false at once.
    bool Load(const char* fileName, const SEntryPoint* table, size_t count);
    // Lets go of the library and clears the addresses of the table it was loaded with.
    void Free();
    // Whether the process has the library or loads it now (it then stays loaded); false with the
    // loader's reason. For the diagnosis of a route that found no adapter of the library.
    static bool Probe(const char* fileName, std::string* reason);
    bool IsLoaded() const { return m_module != nullptr; }

private:
    void ClearAddresses();

    void* m_module = nullptr;
    // Where the addresses of the loaded table went.
    std::vector<void**> m_addresses;
};
