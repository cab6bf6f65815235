// CXdcParameterImport: the import job that downloads an XDC file into a CANopen device and into
// the devices of the networks behind it: the device's own objects (converted to its firmware
// version) first, then each network's objects through the route to that network, then the
// device is stored and restarted.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterImport.h"

#include <memory>

class CXdcParameterFile;

class CXdcParameterImport : public CCANopenParameterImport
{
public:
    CXdcParameterImport();
    ~CXdcParameterImport() override;

    void AddClassTag() override;
    // Nothing to prepare (1).
    int PrepareStart() override;
    // The network the job writes to, when it has a device.
    int GetCurrentNetworkName(CStdStr& name) override;
    int GetFileType(CStdStr& description, CStdStr& extension) override;

    // The device's own objects; a failure that makes the networks pointless clears proceed.
    bool ImportMainNetwork(int& proceed);
    // The objects of the network of the index, through its route.
    bool ImportNetwork(unsigned networkIndex, int& proceed);
    // The device's name of the network it talks to becomes the job's and the report's current
    // network; false when the device gives none.
    bool UpdateNetworkName();
    void ClearNetworkName();

protected:
    uint32_t Run() override;

private:
    bool Download();

    std::unique_ptr<CXdcParameterFile> m_file;
    CStdStr m_networkName;
};
