// The IXXAT VCI 3 driver handle: the VCI 4 handle's operations over the same library in its major
// version 3, with CVci3DeviceInfo records. A port opens its channel and controller in one step with
// an acceptance filter that passes every identifier, closes both together, and a controller in an
// error state is stopped and started again rather than reopened.
#pragma once

#include "drivers/handles/DvxVci4Hndl.h"

class CDvxVci3HndlBase : public CDvxVci4HndlBase
{
public:
    using CDvxVci4HndlBase::CDvxVci4HndlBase;
    ~CDvxVci3HndlBase() override;

    bool OpenPort(const CStdStr& portName) override;
    // Needs both the channel and the controller; both close or the answer is false.
    bool ClosePort() override;
    bool CheckController() override;
    bool SetPortSettings(uint32_t bitRate, uint32_t timeout) override;

protected:
    uint32_t GetMajorVersion() const override;
    std::unique_ptr<CVciDeviceInfo> CreateRecord() const override;

private:
    // Programs the controller at the bit rate with the open filter and starts it.
    bool InitializeController();
};

class CDvxVci3Hndl : public CDvxVci3HndlBase
{
public:
    using CDvxVci3HndlBase::CDvxVci3HndlBase;
    ~CDvxVci3Hndl() override;
};
