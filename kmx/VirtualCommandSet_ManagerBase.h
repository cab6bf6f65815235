// CVirtualCommandSet_ManagerBase: the interface of the KMX layer's manager (layer 4). It owns the
// events source that the virtual devices forward the events of the layers below to, and lists
// every operation the KMX manager offers the communication model, each answering 0 (or nothing)
// here; CVirtualCommandSet_Manager gives them their behaviour.
#pragma once

#include "core/command/CommandJournal.h"
#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorInfo.h"
#include "core/layer/LayerManagerBase.h"
#include "core/text/StdStr.h"
#include "device/DeviceCommandSetManager.h"
#include "interface/InterfaceManager.h"
#include "kmx/VirtualDeviceManagerEvents.h"
#include "protocol/ProtocolStackManager.h"

#include <cstdint>
#include <memory>
#include <vector>

// None of the operations declared here is pure virtual, so a derived class can override some and
// inherit the failing answer for the others. An override missing for a supported operation
// therefore shows up as a false or 0 at run time, not as a compile error. The unique_ptr member
// also rules out copying a manager.
class CVirtualCommandSet_ManagerBase : public CLayerManagerBase
{
public:
    CVirtualCommandSet_ManagerBase();
    // Explicit, so that a plain integer is not silently turned into a manager where one is
    // expected.
    explicit CVirtualCommandSet_ManagerBase(int32_t instanceKey);
    // The override shows that the destructor is already virtual in the base, so a derived manager
    // held in a unique_ptr to this class, as CreateInstance() returns it, is destroyed completely.
    ~CVirtualCommandSet_ManagerBase() override;

    // The interface class answers 0 for the locking mode as for every operation below (the layer
    // manager base answers 1).
    bool SetGatewayLockingMode(uint32_t handle, int mode) override;

    // Names of virtual devices and of what a kind supports.
    virtual bool GetVirtualDeviceNames(std::vector<CStdStr>* names);
    // Names run from the outermost level to the innermost throughout this interface: virtual
    // device, device, protocol stack, interface, port. As they share one type, the compiler does
    // not notice two swapped arguments.
    virtual bool GetSupportedDeviceNames(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                         CErrorInfo* errorInfo);
    virtual bool GetSupportedProtocolStackNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                std::vector<CStdStr>* names, CErrorInfo* errorInfo);

    // Combinations that can be opened.
    virtual bool AddDevicePort(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                               const CStdStr& interfaceName, const CStdStr& portName, CErrorInfo* errorInfo);
    // Takes the same path as AddDevicePort() but stops at the interface, without naming a port.
    virtual bool AddDeviceInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                    const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);
    // The first three names describe the device being reached; the last two name the gateway's
    // device and stack, and carry no virtual device name of their own.
    virtual bool AddGatewayProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                         const CStdStr& stackName, const CStdStr& gatewayDeviceName,
                                         const CStdStr& gatewayStackName, CErrorInfo* errorInfo);
    // Takes a list of baud rates and no timeout, whereas SetProtocolStackSettingsByName() takes
    // one baud rate together with a timeout.
    virtual bool SetProtocolStackSetting(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                         const CStdStr& stackName, const CStdStr& interfaceName,
                                         const std::vector<int32_t>& baudrates, CErrorInfo* errorInfo);
    // Addresses the stack by its names, so no handle is needed; SetProtocolStackSettings() is the
    // counterpart for a handle.
    virtual bool SetProtocolStackSettingsByName(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                                const CStdStr& stackName, const CStdStr& interfaceName,
                                                uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo);

    // Opening answers the new handle or 0.
    virtual uint32_t OpenSubDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, uint32_t gatewayHandle, CErrorInfo* errorInfo);
    // The stack handle stands in for the stack, interface and port names that OpenDevice() asks
    // for.
    virtual uint32_t OpenDeviceOnProtocolStack(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                               uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    virtual uint32_t OpenDevice(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                CErrorInfo* errorInfo);

    // Closing.
    virtual bool CloseDeviceKeepProtocolStack(uint32_t handle, uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    // Needs only the handle, while the variant that keeps the protocol stack also takes the handle
    // of that stack.
    virtual bool CloseDevice(uint32_t handle, CErrorInfo* errorInfo);
    virtual bool CloseAllDevicesKeepProtocolStack(uint32_t protocolStackHandle, CErrorInfo* errorInfo);
    virtual bool CloseAllDevices(CErrorInfo* errorInfo);
    // Has no error parameter, so the bool is the whole answer.
    virtual bool IsEmpty();
    virtual bool CloseSubDevices(uint32_t gatewayHandle, CErrorInfo* errorInfo);

    // Searching handles.
    virtual bool FindHandleByNodeId(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                    const CLayerParameterStack* layerParameters, uint32_t* handle,
                                    CErrorInfo* errorInfo);
    // Uses the same five names as OpenDevice(), so the names a device was opened with can be
    // passed on unchanged to look up its handle.
    virtual bool FindHandleByNames(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                   const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                   uint32_t* handle, CErrorInfo* errorInfo);
    virtual bool GetInterfaceSettings(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName, uint32_t* firstValue,
                                      uint32_t* secondValue, CErrorInfo* errorInfo);
    // Both handles are uint32_t: the first, by value, is the input, and the second, by pointer,
    // receives the result.
    virtual bool GetGatewayHandle(uint32_t handle, uint32_t* gatewayHandle, CErrorInfo* errorInfo);
    virtual bool GetProtocolStackHandle(uint32_t handle, uint32_t* protocolStackHandle, CErrorInfo* errorInfo);

    // What has been registered.
    virtual bool GetVirtualDeviceNameSelection(std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    // Each selection method takes the names chosen so far and lists the next level. The virtual
    // device list needs no name, this one needs one, and so on up to GetBaudrateSelection(), which
    // needs five.
    virtual bool GetDeviceNameSelection(const CStdStr& virtualDeviceName, std::vector<CStdStr>* names,
                                        CErrorInfo* errorInfo);
    virtual bool GetProtocolStackNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                               std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    virtual bool GetInterfaceNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                           const CStdStr& stackName, std::vector<CStdStr>* names,
                                           CErrorInfo* errorInfo);
    virtual bool GetPortNameSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                      std::vector<CStdStr>* names, CErrorInfo* errorInfo);
    // The list holds int32_t values, while the settings methods take a single baud rate as
    // uint32_t, so passing a chosen entry on involves a signed to unsigned conversion.
    virtual bool GetBaudrateSelection(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                      const CStdStr& stackName, const CStdStr& interfaceName,
                                      const CStdStr& portName, std::vector<int32_t>* baudrates,
                                      CErrorInfo* errorInfo);
    virtual bool UpdateInterface(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                 const CStdStr& stackName, const CStdStr& interfaceName, CErrorInfo* errorInfo);

    // Settings and names of a handle.
    virtual bool GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                          CErrorInfo* errorInfo);
    // Baud rate and timeout are neighbours of the same type, so swapping them compiles without
    // complaint. The order matches that of GetProtocolStackSettings().
    virtual bool SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                          CErrorInfo* errorInfo);
    // The name getters go from a handle back to the names, the opposite direction to
    // FindHandleByNames().
    virtual bool GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    virtual bool GetPortName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo);
    // Tracing is addressed by device handle, and StopLineTrace() takes no file name, so the handle
    // alone has to identify the trace to end.
    virtual bool StartLineTrace(uint32_t handle, const CStdStr& fileName, CErrorInfo* errorInfo);
    virtual bool StopLineTrace(uint32_t handle, CErrorInfo* errorInfo);

    // The managers of the layers below. Add takes the manager over (it is deleted when it cannot
    // be placed); Remove gives the manager back to the caller (none when it was not found).
    virtual bool AddInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                     const CStdStr& stackName, std::unique_ptr<CInterfaceManager> interfaceManager);
    // The manager comes back as a raw pointer, which passes no ownership, so the caller must not
    // delete it. Taking a manager out goes through the Remove method, which returns a unique_ptr.
    virtual bool GetInterfaceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                     const CStdStr& stackName, const CStdStr& interfaceName,
                                     CInterfaceManager** interfaceManager);
    // Ignoring the returned unique_ptr destroys the manager that was handed back, so a caller that
    // still needs it has to store the result.
    virtual std::unique_ptr<CInterfaceManager> RemoveInterfaceManager(const CStdStr& virtualDeviceName,
                                                                      const CStdStr& deviceName,
                                                                      const CStdStr& stackName,
                                                                      CInterfaceManager* interfaceManager);
    // The number of names shows where a manager belongs: three for an interface manager, two for a
    // protocol stack manager and one for a device manager.
    virtual bool AddProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                         std::unique_ptr<CProtocolStackManager> manager);
    virtual bool GetProtocolStackManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                         const CStdStr& stackName, CProtocolStackManager** manager);
    virtual std::unique_ptr<CProtocolStackManager> RemoveProtocolStackManager(const CStdStr& virtualDeviceName,
                                                                              const CStdStr& deviceName,
                                                                              CProtocolStackManager* manager);
    // The unique_ptr has to be moved in, which leaves the caller's own pointer empty whatever the
    // result is.
    virtual bool AddDeviceManager(const CStdStr& virtualDeviceName, std::unique_ptr<CDeviceCommandSetManager> manager);
    virtual bool GetDeviceManager(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                  CDeviceCommandSetManager** manager);
    virtual std::unique_ptr<CDeviceCommandSetManager> RemoveDeviceManager(const CStdStr& virtualDeviceName,
                                                                          CDeviceCommandSetManager* manager);

    // A new manager of the same class with instance key 0; none here.
    virtual std::unique_ptr<CVirtualCommandSet_ManagerBase> CreateInstance() const;

    // Where the virtual devices forward the events of the layers below; never none.
    CVirtualDeviceManagerEvents* GetEventsSource() const { return m_eventsSource.get(); }

protected:
    // Makes the events source when there is none.
    void CreateEventsSource();

    // As a member of the base part, this is destroyed after the members of a derived class, so
    // objects held there can still reach the events source while they are being destroyed. It is
    // protected, so derived code must not reset it while pointers from GetEventsSource() are in
    // use.
    std::unique_ptr<CVirtualDeviceManagerEvents> m_eventsSource;
};
