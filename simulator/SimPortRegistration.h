// Lists the simulator's pseudo-terminal in the machine's serial port map of the settings store
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), as the driver of a serial port does, so that the library
// offers it as an RS232 port; the entry is removed again when the object goes.
#pragma once

#include "core/text/StdStr.h"

#include <string>

class CSimPortRegistration
{
public:
    CSimPortRegistration() = default;
    CSimPortRegistration(const CSimPortRegistration&) = delete;
    CSimPortRegistration& operator=(const CSimPortRegistration&) = delete;
    ~CSimPortRegistration();

    // Writes the entry "\Device\PraxSimulator<process id>" with the port's path.
    bool Register(const std::string& portPath, CStdStr& error);

private:
    CStdStr m_valueName;
};
