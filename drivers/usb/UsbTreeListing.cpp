/*
 * Makes records out of the tree in two steps: after a refresh, the ids give the port chains of the
 * matching devices, and each chain is then looked up by name for path, ids and serial number.
 */
#include "drivers/usb/UsbTreeListing.h"

#include "drivers/usb/UsbTree.h"

#include <vector>

bool GetDeviceInfosFromUsbTree(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId)
{
    CUsbTree& tree = GetUsbTree();
    tree.Refresh();
    std::vector<CStdStr> portChains;
    if (!tree.FindPortChainsByVidPid(vendorId, productId, portChains))
    {
        return false;
    }
    // Gathered apart from the caller's list, which may already hold records, so that the log line
    // shows just this call's devices.
    CUsbDeviceInfoList found;
    for (const CStdStr& portChain : portChains)
    {
        CStdStr path;
        uint16_t foundVendorId = 0;
        uint16_t foundProductId = 0;
        CStdStr serialNumber;
        tree.FindByName(portChain, path, foundVendorId, foundProductId, serialNumber);
        auto record = std::make_unique<CUsbDeviceInfo>();
        record->Init(portChain, path, foundVendorId, foundProductId, serialNumber);
        found.push_back(std::move(record));
    }
    LogUsbDeviceInfos("GetDeviceInfosFromUsbTree: ", found);
    for (auto& record : found)
    {
        list.push_back(std::move(record));
    }
    return true;
}

const CLogMessageLevel& UsbEnumLevel()
{
    static const CLogMessageLevel level("UsbEnum");
    return level;
}
