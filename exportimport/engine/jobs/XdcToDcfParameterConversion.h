// CXdcToDcfParameterConversion: splits an XDC file into DCF files, one for the device itself and
// one for each network behind it, each named after the target path and the device's network.
// A network that fails does not keep the others from being written.
#pragma once

#include "exportimport/engine/jobs/CANopenParameterConversion.h"

#include <memory>

class CDcfParameterFile;
class CXdcParameterFile;

class CXdcToDcfParameterConversion : public CCANopenParameterConversion
{
public:
    CXdcToDcfParameterConversion();
    ~CXdcToDcfParameterConversion() override;

    void AddClassTag() override;
    // Nothing to prepare: 1.
    int PrepareStart() override;
    // XDC, then DCF; 0 when a file object is missing.
    int GetFileTypes(CStdStr& sourceDescription, CStdStr& sourceExtension, CStdStr& targetDescription,
                     CStdStr& targetExtension) override;

    // The DCF of the device itself, and of the network of that index.
    int WriteMainDcf(const CToolInfos& toolInfos);
    int WriteNetworkDcf(const CToolInfos& toolInfos, uint32_t network);

protected:
    uint32_t Run() override;
    void RenewParameterFiles() override;

private:
    // The run's body: the DCF of the device, then one for each network behind it.
    int Convert();
    // WriteMainDcf without a network, WriteNetworkDcf with one.
    int WriteDcf(const CToolInfos& toolInfos, const uint32_t* network);
    bool IsRunning() const { return m_runFlag != 0; }

    std::unique_ptr<CXdcParameterFile> m_xdcFile;
    std::unique_ptr<CDcfParameterFile> m_dcfFile;
};
