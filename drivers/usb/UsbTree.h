// CUsbTree: the library's picture of the machine's USB topology, one per process (GetUsbTree).
// The USB driver handles refresh it and look their devices up in it by ids and port chain; the
// port-update worker invalidates it after a device change, and the interface layer asks it
// whether a USB port's device is back before it reopens the port. A refresh rescans only when the
// last scan is more than 100 ms old on the library's clock, or after Invalidate.
#pragma once

#include "drivers/usb/UsbDeviceBase.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CUsbTree
{
public:
    static constexpr uint32_t kRefreshInterval = 100;

    CUsbTree() = default;
    CUsbTree(const CUsbTree&) = delete;
    CUsbTree& operator=(const CUsbTree&) = delete;
    ~CUsbTree();

    // Rescans unless the last scan is at most 100 ms old (the tick difference taken modulo
    // 2^32); the answer of the scan, or true without one.
    bool Refresh();
    // The next refresh scans.
    void Invalidate();
    // Empties the list and appends the chains of all devices with these ids, in tree order.
    bool FindPortChainsByVidPid(uint16_t vendorId, uint16_t productId, std::vector<CStdStr>& portChains);
    // CUsbDeviceBase::FindByName on each bus in order under the tree lock, up to the first that
    // answers 1.
    int FindByName(const CStdStr& name, CStdStr& path, uint16_t& vendorId, uint16_t& productId,
                   CStdStr& serialNumber);

    // For callers that walk the buses themselves: the tree lock, re-entrant for the calling
    // thread, and the buses, valid while it is held.
    void Lock();
    void Unlock();
    const std::vector<std::unique_ptr<CUsbHostController>>& GetHostControllers() const { return m_hostControllers; }

private:
    bool Rebuild();

    // Re-entrant and counted, so that a caller walking the buses may search or refresh.
    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<CUsbHostController>> m_hostControllers;
    // The time of the last scan; it counts only while no Invalidate came after the scan began.
    std::mutex m_stampMutex;
    uint64_t m_generation = 0;
    uint64_t m_scannedGeneration = 0;
    bool m_scanned = false;
    uint32_t m_lastScan = 0;
};

// The process's tree.
CUsbTree& GetUsbTree();
