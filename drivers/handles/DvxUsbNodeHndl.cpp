/*
 * Lists USB devices found in the device tree as records, and keeps the descriptor and errno value
 * that derived handles share. A listing first collects plain tree records, then copies their
 * fields into new ones. CloseDevice marks the descriptor closed with -1, so a second call answers
 * false, and the destructor can call it whether or not a device is open.
 */
#include "drivers/handles/DvxUsbNodeHndl.h"

#include "drivers/usb/UsbTreeListing.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

CDvxUsbNodeHndlBase::~CDvxUsbNodeHndlBase()
{
    CloseDevice();
}

CStdStr CDvxUsbNodeHndlBase::GetDeviceInfoClassName() const
{
    const std::unique_ptr<CUsbDeviceInfo> record = CreateRecord();
    return GetClassNameFromTypeChain(record.get());
}

bool CDvxUsbNodeHndlBase::GetDeviceInfos(CUsbDeviceInfoList& list, uint16_t vendorId, uint16_t productId,
                                         int ofOwnKind) const
{
    CUsbDeviceInfoList treeList;
    if (!GetDeviceInfosFromUsbTree(treeList, vendorId, productId))
    {
        return false;
    }
    for (const auto& treeRecord : treeList)
    {
        std::unique_ptr<CUsbDeviceInfo> record = ofOwnKind != 0 ? CreateRecord() : std::make_unique<CUsbDeviceInfo>();
        record->Init(treeRecord->GetPortChain(), treeRecord->GetDevicePath(), treeRecord->GetVendorId(),
                     treeRecord->GetProductId(), treeRecord->GetSerialNumber());
        list.push_back(std::move(record));
    }
    return true;
}

bool CDvxUsbNodeHndlBase::CloseDevice()
{
    if (m_fd < 0)
    {
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    return true;
}

CStdStr CDvxUsbNodeHndlBase::GetLastErrorText() const
{
    CStdStr text;
    // Code 0 is excluded because the system has a text for it as well; it gives "Unknown Error:
    // 0x00000000 (0)" instead.
    if (const char* description = ::strerrordesc_np(m_lastError); description != nullptr && m_lastError != 0)
    {
        text = description;
    }
    else
    {
        text.Format("Unknown Error: 0x%.8X (%d)", static_cast<unsigned int>(m_lastError), m_lastError);
    }
    return text;
}

bool CDvxUsbNodeHndlBase::Fail()
{
    m_lastError = errno;
    return false;
}

bool CDvxUsbNodeHndlBase::Fail(int code)
{
    m_lastError = code;
    return false;
}
