// A byte channel for the serial boot loader client over the slave of a pseudo-terminal, as the
// RS232 port of the device level does it: raw bytes, each read waiting at most the time-out.
#pragma once

#include "tests/firmware/bootloader/BootLoaderChannels.h"

#include <string>

class CPtyBootChannel : public CBootChannelBase
{
public:
    explicit CPtyBootChannel(const std::string& path);
    ~CPtyBootChannel() override;
    CPtyBootChannel(const CPtyBootChannel&) = delete;
    CPtyBootChannel& operator=(const CPtyBootChannel&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int ReadData(void* buffer, uint32_t count, uint32_t* errorCode) override;
    int WriteData(const void* buffer, uint32_t count, uint32_t* errorCode) override;

private:
    int m_fd = -1;
};
