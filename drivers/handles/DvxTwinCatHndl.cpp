/*
 * Passes ADS requests to a library through a table of function pointers, each cast to its
 * signature at the call. InstallLibrary has to come first, then OpenAdsPort, whose port number the
 * later calls hand to the library. The table's functions report in two ways: opening, closing and
 * setting the time-out return nonzero on success, while the local address, write and read return
 * 0.
 */
#include "drivers/handles/DvxTwinCatHndl.h"

#include <algorithm>

CDvxTwinCatHndl::CDvxTwinCatHndl(const CStdStr& adapterName, const SAmsAddress& target)
    : m_adapterName(adapterName), m_target(target)
{
}

void CDvxTwinCatHndl::InstallLibrary(void* module, const TEntryTable& entries)
{
    m_module = module;
    m_entries = entries;
}

bool CDvxTwinCatHndl::IsLibraryLoaded() const
{
    // All 16 entries count, also those that are never called here: one null among them makes the
    // handle behave as if no library were there.
    return m_module != nullptr &&
           std::all_of(m_entries.begin(), m_entries.end(), [](const void* entry) { return entry != nullptr; });
}

bool CDvxTwinCatHndl::RequireLibrary()
{
    if (!IsLibraryLoaded())
    {
        SetLastError(kLibraryNotLoaded);
        return false;
    }
    return true;
}

bool CDvxTwinCatHndl::OpenAdsPort(const CStdStr&)
{
    if (!RequireLibrary())
    {
        return false;
    }
    m_port = Entry<TOpenPort>(kOpenPort)();
    // When only the address query fails, the port number stays stored, so CloseAdsPort can still
    // close that port.
    if (m_port == 0 || Entry<TGetLocalAddress>(kGetLocalAddress)(m_port, &m_localAddress) != 0)
    {
        SetLastError(kPortNotOpen);
        return false;
    }
    return true;
}

bool CDvxTwinCatHndl::CloseAdsPort()
{
    // The order matters: the library is called only with a complete table and an open port. If it
    // refuses, the port number is kept and the close can be tried again.
    if (!RequireLibrary() || m_port == 0 || Entry<TClosePort>(kClosePort)(m_port) == 0)
    {
        return false;
    }
    m_port = 0;
    return true;
}

bool CDvxTwinCatHndl::ResetPort()
{
    return RequireLibrary();
}

bool CDvxTwinCatHndl::SetTimeout(int32_t timeout)
{
    return RequireLibrary() && Entry<TSetTimeout>(kSetTimeout)(m_port, timeout) != 0;
}

SAmsAddress CDvxTwinCatHndl::TargetWithPort(uint16_t port) const
{
    // Works on a copy, so the preset target keeps its own port while each request uses another.
    SAmsAddress target = m_target;
    target.port = port;
    return target;
}

bool CDvxTwinCatHndl::WriteFrame(uint16_t targetPort, uint32_t indexOffset, const uint8_t* data, uint32_t length)
{
    if (!IsLibraryLoaded())
    {
        return false;
    }
    const SAmsAddress target = TargetWithPort(targetPort);
    if (Entry<TWriteRequest>(kWriteRequest)(m_port, &target, kIndexGroup, indexOffset, length, data) != 0)
    {
        SetLastError(kWriteFailed);
        return false;
    }
    return true;
}

bool CDvxTwinCatHndl::ReadFrame(uint16_t targetPort, uint32_t indexOffset, uint8_t* buffer, uint32_t length,
                                uint32_t* read)
{
    if (!IsLibraryLoaded())
    {
        return false;
    }
    const SAmsAddress target = TargetWithPort(targetPort);
    uint32_t count = 0;
    if (Entry<TReadRequest>(kReadRequest)(m_port, &target, kIndexGroup, indexOffset, length, buffer, &count) != 0)
    {
        SetLastError(kReadFailed);
        return false;
    }
    if (read != nullptr)
    {
        // A library that reports more than was asked cannot make the caller read beyond its buffer.
        *read = std::min(count, length);
    }
    return true;
}
