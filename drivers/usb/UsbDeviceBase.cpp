/*
 * Models the USB tree as nodes that own their children and point back to their parent. A port
 * chain is worked out by climbing to the top and is then cached in each node by UpdatePortChains.
 * The two searches walk the tree downwards and read the cached chains, so these must be refreshed
 * after the tree or a port index changes.
 */
#include "drivers/usb/UsbDeviceBase.h"

CUsbDeviceBase::~CUsbDeviceBase() = default;

// The parent is not copied, because the copy does not belong to the source's parent. Inside this
// constructor AddChild is the base version even when a host controller is copied, so the cached
// chains are taken over and not recomputed.
CUsbDeviceBase::CUsbDeviceBase(const CUsbDeviceBase& source)
    : m_portIndex(source.m_portIndex), m_path(source.m_path), m_portChain(source.m_portChain)
{
    for (const auto& child : source.m_children)
    {
        AddChild(child->Clone());
    }
}

std::unique_ptr<CUsbDeviceBase> CUsbDeviceBase::Clone() const
{
    return std::unique_ptr<CUsbDeviceBase>(new CUsbDeviceBase(*this));
}

void CUsbDeviceBase::AddChild(std::unique_ptr<CUsbDeviceBase> node)
{
    if (!node)
    {
        return;
    }
    node->m_parent = this;
    m_children.push_back(std::move(node));
}

bool CUsbDeviceBase::GetDeviceInfo(CStdStr&, uint16_t&, uint16_t&, CStdStr&) const
{
    return false;
}

CStdStr CUsbDeviceBase::GetPortChain() const
{
    CStdStr chain;
    // Indexes count from 0 and chains from 1: index 2 below a parent with chain "1" gives "1-3".
    chain.Format("%i", m_portIndex + 1);
    return m_parent != nullptr ? m_parent->GetPortChain() + "-" + chain : chain;
}

void CUsbDeviceBase::UpdatePortChains()
{
    m_portChain = GetPortChain();
    for (const auto& child : m_children)
    {
        child->UpdatePortChains();
    }
}

int CUsbDeviceBase::FindByName(const CStdStr& name, CStdStr& path, uint16_t& vendorId, uint16_t& productId,
                               CStdStr& serialNumber) const
{
    // A node with the right chain but no device information is passed over and the search goes on
    // below it; this matters as a root hub shares its parent's chain.
    if (m_portChain == name && GetDeviceInfo(path, vendorId, productId, serialNumber))
    {
        return 1;
    }
    for (const auto& child : m_children)
    {
        if (child->FindByName(name, path, vendorId, productId, serialNumber) != 0)
        {
            return 1;
        }
    }
    return 0;
}

void CUsbDeviceBase::FindByVidPid(uint16_t vendorId, uint16_t productId, std::vector<CStdStr>& portChains) const
{
    CStdStr path;
    CStdStr serialNumber;
    uint16_t foundVendorId = 0;
    uint16_t foundProductId = 0;
    if (GetDeviceInfo(path, foundVendorId, foundProductId, serialNumber) && foundVendorId == vendorId &&
        foundProductId == productId)
    {
        // Parents come before their children, and entries already in the list stay.
        portChains.push_back(m_portChain);
    }
    for (const auto& child : m_children)
    {
        child->FindByVidPid(vendorId, productId, portChains);
    }
}

std::unique_ptr<CUsbDeviceBase> CUsbHostController::Clone() const
{
    return std::unique_ptr<CUsbDeviceBase>(new CUsbHostController(*this));
}

void CUsbHostController::AddChild(std::unique_ptr<CUsbDeviceBase> node)
{
    CUsbDeviceBase::AddChild(std::move(node));
    // The base AddChild refreshes no chains, so a subtree should be complete before it is added
    // here.
    UpdatePortChains();
}

CUsbHub::CUsbHub(bool isRootHub, uint32_t numberOfPorts)
    : m_isRootHub(isRootHub), m_numberOfPorts(numberOfPorts)
{
}

std::unique_ptr<CUsbDeviceBase> CUsbHub::Clone() const
{
    return std::unique_ptr<CUsbDeviceBase>(new CUsbHub(*this));
}

CStdStr CUsbHub::GetPortChain() const
{
    if (!m_isRootHub)
    {
        return CUsbDeviceBase::GetPortChain();
    }
    // A root hub adds no number of its own.
    return m_parent != nullptr ? m_parent->GetPortChain() : CStdStr();
}

std::unique_ptr<CUsbDeviceBase> CUsbDevice::Clone() const
{
    return std::unique_ptr<CUsbDeviceBase>(new CUsbDevice(*this));
}

bool CUsbDevice::GetDeviceInfo(CStdStr& path, uint16_t& vendorId, uint16_t& productId, CStdStr& serialNumber) const
{
    // The first child's path is preferred; the device's own serves when there is no child or that
    // path is empty.
    path = !m_children.empty() && !m_children.front()->GetPath().empty() ? m_children.front()->GetPath() : m_path;
    vendorId = m_vendorId;
    productId = m_productId;
    serialNumber = m_serialNumber;
    return true;
}

void CUsbDevice::SetIdentity(int32_t portIndex, CStdStr path, uint16_t vendorId, uint16_t productId,
                             CStdStr serialNumber)
{
    // The cached chain keeps the old index until UpdatePortChains runs.
    m_portIndex = portIndex;
    m_path = std::move(path);
    m_vendorId = vendorId;
    m_productId = productId;
    m_serialNumber = std::move(serialNumber);
}
