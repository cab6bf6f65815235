// The CDC driver handle: a USB communication device as the system shows it, a tty node (such as
// /dev/ttyACM0) that carries the byte stream unchanged. It opens the record's device path in raw
// mode, purges the line, sets any baud rate the port driver takes, and reads and writes within a
// time-out: a transfer goes on where it got to until all bytes are moved or the time is up. A read
// of fewer bytes than its buffer holds takes what the line has into the buffer, so that the head
// of an answer and its rest come in one system call; a purge drops what the buffer kept.
// CDvxCdcHndl is the handle that the CDC gateway embeds.
#pragma once

#include "drivers/handles/DvxUsbNodeHndl.h"

#include <array>
#include <cstdint>
#include <sys/types.h>

class CDvxCdcHndlBase : public CDvxUsbNodeHndlBase
{
public:
    // Raw mode, 8 data bits, no flow control; the reads and writes wait through poll.
    bool OpenDevice(const CUsbDeviceInfo& record) override;
    // Discards what waits to be read (also what the read buffer kept); what was written still goes
    // out.
    bool PurgeDevice();
    // Moves up to the count within the milliseconds, counted from the first wait (0: what can
    // move at once); true when all moved (a read: at least minimum, then what else the line had,
    // up to maximum). The count moved is given either way.
    bool ReadBytes(uint8_t* buffer, uint32_t minimum, uint32_t maximum, uint32_t* read, uint32_t milliseconds);
    bool WriteBytes(const uint8_t* buffer, uint32_t count, uint32_t* written, uint32_t milliseconds);
    bool SetBaudrate(uint32_t baudrate);

    std::unique_ptr<CUsbDeviceInfo> CreateRecord() const override;

private:
    static constexpr uint32_t kReadAheadSize = 1024;

    // Reads from the line: a count below the read buffer's size through the buffer.
    ssize_t ReadLine(uint8_t* buffer, uint32_t count);
    // Moves up to the count of what the read buffer kept; the count moved.
    uint32_t TakeReadAhead(uint8_t* buffer, uint32_t count);
    // Reading until minimum moved (then what the read buffer kept, up to the count) or writing
    // until the count moved, or until the time is up.
    bool Transfer(uint8_t* readBuffer, const uint8_t* writeBuffer, uint32_t minimum, uint32_t count, uint32_t* done,
                  uint32_t milliseconds);

    // Whether the last transfer was a write (a request whose answer the next read waits for).
    bool m_wroteLast = false;
    // Bytes read from the line and not yet handed out: those from the first to the end position.
    std::array<uint8_t, kReadAheadSize> m_readAhead{};
    uint32_t m_readAheadFirst = 0;
    uint32_t m_readAheadEnd = 0;
};

class CDvxCdcHndl : public CDvxCdcHndlBase
{
};
