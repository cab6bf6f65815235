// CPraxParameterSafeStateHandler: the safe-state check of the Prax family's parameter
// downloads. It forces the device's enable parameter (0x4122 sub 2) to 0 for the length of the
// download, and it asks the user to set the digital inputs while their states together with
// the file's input functions and polarities would enable the controller.
#pragma once

#include "exportimport/engine/exceptions/ParameterSafeStateHandler.h"

#include "core/text/StdStr.h"

#include <cstdint>

class CParameterEntry;

class CPraxParameterSafeStateHandler : public CParameterSafeStateHandler
{
public:
    explicit CPraxParameterSafeStateHandler(CParameterDevice* device);

    // Remembers the file's and the device's enable value, forces the disabled state and asks
    // until the inputs are safe (1) or the user cancels: the device then gets its value back (0).
    int PrepareDownload(CParameterDictionary* dictionary, int& proceed) override;
    // Writes 0 (restore 0; the file's entry keeps its value) or the remembered device value
    // (restore 1) as the enable parameter; 0 without device or parameter.
    int ForceDisableState(CParameterDictionary* dictionary, int restore) override;
    // 1 when the file cannot enable the controller with the device's input states (or they
    // cannot be read); otherwise 0 and the text names the highest input that would.
    int CheckDigitalInputs(CParameterDictionary* dictionary, CStdStr& text);

    uint16_t GetFileValue() const { return m_fileValue; }
    uint16_t GetDeviceValue() const { return m_deviceValue; }

private:
    uint16_t m_fileValue = 0;
    uint16_t m_deviceValue = 0;
};
