// CBusInterface: what the nine interface classes per bus share. A leaf names its kind and its
// driver names, says whether its bus has an interface gateway and whether its interface names
// are the adapters its drivers find, and makes the objects of its drivers: the driver gateway of
// a driver name, the port template, and the check of its bus's device-info handling.
#pragma once

#include "interface/InterfaceBase.h"

#include <initializer_list>
#include <memory>
#include <vector>

class CBusInterface : public CInterfaceBase
{
public:
    // "CInterface_" and the kind.
    void InitClassName() override;
    // With an interface gateway: replaces it by a new gateway of the driver name (one of the
    // class's, else false and no gateway), then adds a port template for the driver name with
    // the gateway as prototype. Without: adds the port template only. A driver whose port
    // template is made already changes nothing and answers true.
    bool InitPort(const CStdStr& driverName, CErrorInfo* errorInfo) override;
    // InitPort for each driver name in order, stopping at the first that fails.
    bool InitPorts(CErrorInfo* errorInfo) override;
    void DeletePorts() override;
    // A bus without an interface gateway opens and closes nothing and answers true.
    bool OpenInterface(CErrorInfo* errorInfo) override;
    bool CloseInterface(CErrorInfo* errorInfo) override;
    // False without an error handling; otherwise stamps layer 1 and "Interface_" and the kind.
    bool InitErrorHandling() override;
    // Keeps the handling when it is of the bus's class, else none; true.
    bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
    // For a bus whose interfaces are its adapters: the adapters a temporary gateway of the
    // driver finds (false for another driver name), and those of every driver in order.
    // Otherwise the own interface name.
    bool GetInterfaceNames(const CStdStr& driverName, std::vector<CStdStr>* names) override;
    bool GetInterfaceNames(std::vector<CStdStr>* names) override;
    // False until a leaf's driver route is built (the leaf then answers true).
    bool HasDriverRoute() const override;

protected:
    CBusInterface(const char* kind, std::initializer_list<const char*> driverNames, bool hasInterfaceGateway,
                  bool listsAdapters);
    // A copy has a copy of the source's gateway but no port templates.
    CBusInterface(const CBusInterface& source);

    // A copy made with the leaf's copy constructor, stamped by its InitErrorHandling, with the
    // same journal and device-info handling.
    template <class TLeaf>
    static std::unique_ptr<CInterfaceBase> CloneLeaf(const TLeaf& source)
    {
        std::unique_ptr<TLeaf> copy(new TLeaf(source));
        copy->InitErrorHandling();
        copy->SetJournal(source.GetJournal());
        return copy;
    }

    // The driver gateway of one of the class's driver names; none while this build has no
    // gateway for it.
    virtual std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const;
    // A new port of the bus's port class; none while this build has no port for it.
    virtual std::unique_ptr<CPortBase> CreatePortTemplate() const;
    // Whether the handling is of the bus's class.
    virtual bool IsBusDeviceInfoHandling(const CDeviceInfoHandlingBase* handling) const;

    bool IsDriverName(const CStdStr& driverName) const;
    // Makes the port template of the driver, gives it the handling, the interface name and the
    // event source, and keeps it when its gateway could be set up.
    bool AddPortTemplate(const CStdStr& driverName, CErrorInfo* errorInfo);

    CDeviceInfoHandlingBase* m_deviceInfoHandling = nullptr;

private:
    CStdStr m_kind;
    std::vector<CStdStr> m_driverNames;
    // The drivers whose port templates are made, in the order they were made.
    std::vector<CStdStr> m_portDrivers;
    bool m_hasInterfaceGateway;
    bool m_listsAdapters;
};
