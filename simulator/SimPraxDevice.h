// The code part of the Prax family model (its data is models/prax.sim): a servo without the CiA
// 402 state machine. The control word 0x2000 drives the status word 0x2001: bit 0 set enables
// (0x0200), clear disables (0x0100), 8 clears a fault (0x1000, which a device error raises);
// the parameter words of 0x2005 ("save" to sub 1, "load" to sub 2 and 3) are refused while the
// servo is enabled and when they are not those words. "save" keeps the values across a reboot
// (0x1F51 sub 1 = 2), "load" gives the configured ones back at the next reboot; while it reboots
// the servo hears nothing, so 0x2003 sub 1 answers again once it is up.
#pragma once

#include "simulator/SimDevice.h"

class CSimPraxDevice : public CSimDevice
{
public:
    explicit CSimPraxDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    void SetStatus(uint16_t status);
    uint16_t GetStatus() const;
};
