// The nodes of the USB device tree: CUsbDeviceBase, the common node with its place (port index,
// port chain), its path and its children, and the three kinds CUsbHostController (a bus),
// CUsbHub (a root hub or an external hub) and CUsbDevice (a device on a hub port, or one of the
// device's interfaces as its child node). A node's name is its port chain, such as 1-3-2: bus 1,
// port 3 of its root hub, port 2 of the hub there.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CUsbDeviceBase
{
public:
    CUsbDeviceBase() = default;
    CUsbDeviceBase& operator=(const CUsbDeviceBase&) = delete;
    virtual ~CUsbDeviceBase();

    // A deep copy: the same fields and copies of all children.
    virtual std::unique_ptr<CUsbDeviceBase> Clone() const;
    // Takes the node as the last child (none is ignored).
    virtual void AddChild(std::unique_ptr<CUsbDeviceBase> node);
    // The device's path, ids and serial number; only a device answers true, the others leave the
    // outputs untouched.
    virtual bool GetDeviceInfo(CStdStr& path, uint16_t& vendorId, uint16_t& productId, CStdStr& serialNumber) const;
    // The chain by the node's place: the parent's chain, "-" and the port index + 1; a node
    // without parent only its number.
    virtual CStdStr GetPortChain() const;

    // Sets the node's own chain, then those of its whole subtree.
    void UpdatePortChains();
    // Depth first, each node before its children: the first node whose name equals the name byte
    // for byte (case and blanks count) and that answers GetDeviceInfo gives 1 and the four
    // outputs; 0 otherwise, with the outputs as the caller passed them.
    int FindByName(const CStdStr& name, CStdStr& path, uint16_t& vendorId, uint16_t& productId,
                   CStdStr& serialNumber) const;
    // Appends the chain of every device of the subtree with these ids, in the order of the search.
    void FindByVidPid(uint16_t vendorId, uint16_t productId, std::vector<CStdStr>& portChains) const;

    int32_t GetPortIndex() const { return m_portIndex; }
    void SetPortIndex(int32_t portIndex) { m_portIndex = portIndex; }
    const CStdStr& GetPath() const { return m_path; }
    void SetPath(CStdStr path) { m_path = std::move(path); }
    // The node's name: its port chain as UpdatePortChains set it.
    const CStdStr& GetName() const { return m_portChain; }
    const CUsbDeviceBase* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<CUsbDeviceBase>>& GetChildren() const { return m_children; }

protected:
    // Copies the fields and clones the children; the copy has no parent.
    CUsbDeviceBase(const CUsbDeviceBase& source);

    int32_t m_portIndex = 0;
    CStdStr m_path;
    CStdStr m_portChain;
    CUsbDeviceBase* m_parent = nullptr;
    std::vector<std::unique_ptr<CUsbDeviceBase>> m_children;
};

// A USB bus; its port index is the bus number - 1, so its chain is the bus number.
class CUsbHostController : public CUsbDeviceBase
{
public:
    CUsbHostController() = default;

    std::unique_ptr<CUsbDeviceBase> Clone() const override;
    // Takes the child and computes the chains of the whole subtree.
    void AddChild(std::unique_ptr<CUsbDeviceBase> node) override;

private:
    CUsbHostController(const CUsbHostController& source) = default;
};

class CUsbHub : public CUsbDeviceBase
{
public:
    CUsbHub(bool isRootHub, uint32_t numberOfPorts);

    std::unique_ptr<CUsbDeviceBase> Clone() const override;
    // A root hub carries its parent's chain unchanged; an external hub is named as a device.
    CStdStr GetPortChain() const override;
    virtual bool IsHub() const { return true; }

    bool IsRootHub() const { return m_isRootHub; }
    uint32_t GetNumberOfPorts() const { return m_numberOfPorts; }

private:
    CUsbHub(const CUsbHub& source) = default;

    bool m_isRootHub;
    uint32_t m_numberOfPorts;
};

class CUsbDevice : public CUsbDeviceBase
{
public:
    CUsbDevice() = default;

    std::unique_ptr<CUsbDeviceBase> Clone() const override;
    // The path of the first child node when there is one with a path, else the device's own path;
    // the device's own ids and serial number; always true.
    bool GetDeviceInfo(CStdStr& path, uint16_t& vendorId, uint16_t& productId, CStdStr& serialNumber) const override;

    void SetIdentity(int32_t portIndex, CStdStr path, uint16_t vendorId, uint16_t productId, CStdStr serialNumber);
    uint16_t GetVendorId() const { return m_vendorId; }
    uint16_t GetProductId() const { return m_productId; }
    const CStdStr& GetSerialNumber() const { return m_serialNumber; }

private:
    CUsbDevice(const CUsbDevice& source) = default;

    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
    CStdStr m_serialNumber;
};
