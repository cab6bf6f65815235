/*
 * Keeps the current list of USB buses and swaps in a newly scanned one when the last scan is too
 * old or was invalidated. Two locks share the work: the stamp mutex covers the time and generation
 * of the last scan, the tree lock the bus list. Refresh itself takes neither for the scan, only
 * before and after it. The searches walk the list as the last rebuild left it and start no scan
 * themselves.
 */
#include "drivers/usb/UsbTree.h"

#include "core/platform/DvxClock.h"
#include "drivers/usb/UsbTreeFactory.h"

CUsbTree::~CUsbTree()
{
    Lock();
    m_hostControllers.clear();
    Unlock();
}

bool CUsbTree::Refresh()
{
    // Outside the tree lock: two threads may both rescan, one after the other.
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_stampMutex);
        if (m_scanned && m_scannedGeneration == m_generation && CDvxClock::TicksSince(m_lastScan) <= kRefreshInterval)
        {
            return true;
        }
        // Taken before the scan: if it is 4 here and an Invalidate during the scan makes it 5, 4
        // is stored as scanned and the next Refresh scans again.
        generation = m_generation;
    }
    const bool result = Rebuild();
    std::lock_guard<std::mutex> guard(m_stampMutex);
    m_lastScan = CDvxClock::GetTickCount();
    m_scannedGeneration = generation;
    m_scanned = true;
    return result;
}

void CUsbTree::Invalidate()
{
    std::lock_guard<std::mutex> guard(m_stampMutex);
    ++m_generation;
}

bool CUsbTree::FindPortChainsByVidPid(uint16_t vendorId, uint16_t productId, std::vector<CStdStr>& portChains)
{
    Lock();
    portChains.clear();
    for (const auto& controller : m_hostControllers)
    {
        controller->FindByVidPid(vendorId, productId, portChains);
    }
    Unlock();
    return true;
}

int CUsbTree::FindByName(const CStdStr& name, CStdStr& path, uint16_t& vendorId, uint16_t& productId,
                         CStdStr& serialNumber)
{
    Lock();
    int found = 0;
    for (const auto& controller : m_hostControllers)
    {
        found = controller->FindByName(name, path, vendorId, productId, serialNumber);
        if (found != 0)
        {
            break;
        }
    }
    Unlock();
    return found;
}

void CUsbTree::Lock()
{
    m_lock.lock();
}

void CUsbTree::Unlock()
{
    m_lock.unlock();
}

bool CUsbTree::Rebuild()
{
    std::vector<std::unique_ptr<CUsbHostController>> scanned;
    const bool result = CUsbTreeFactory().CreateTree(scanned);
    Lock();
    m_hostControllers = std::move(scanned);
    Unlock();
    return result;
}

CUsbTree& GetUsbTree()
{
    static CUsbTree tree;
    return tree;
}
