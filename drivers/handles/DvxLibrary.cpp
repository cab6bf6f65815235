#include "drivers/handles/DvxLibrary.h"

#include <dlfcn.h>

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
    m_module = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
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
