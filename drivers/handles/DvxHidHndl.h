// The HID driver handle: the bottom of the USB route for the maker's HID devices. It opens one
// device by the device path of its record, either a hidraw character device or, for tests, a
// Unix-domain SOCK_SEQPACKET socket at that path (one message one report, the first message the
// device's report descriptor); it reads the report lengths from the report descriptor, and moves
// whole reports as transfers that are started, waited for, completed and cancelled apart, so that
// its owner decides the time-out policy: a start that cannot complete at once answers false with
// the last error kIoPending. Reports go out with the report id byte first (0 for a device without
// numbered reports) and come in with it, as hidraw gives it or, for unnumbered reports, with 0 put
// in front. Its owner, the HID gateway, makes the device calls under the USB driver lock.
// CDvxHidHndlBase is the implementation that the SPI bridge's handle builds on, CDvxHidHndl the
// handle that the HID gateway embeds.
#pragma once

#include "drivers/handles/DvxUsbNodeHndl.h"

#include <cerrno>
#include <cstdint>
#include <sys/types.h>
#include <vector>

class CDvxHidHndlBase : public CDvxUsbNodeHndlBase
{
public:
    // The last error of a transfer that is under way.
    static constexpr int kIoPending = EINPROGRESS;
    // The answers of WaitForIo.
    static constexpr uint32_t kWaitSignalled = 0;
    static constexpr uint32_t kWaitAbandoned = 128;
    static constexpr uint32_t kWaitTimeout = 258;
    static constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
    // How long an open waits for a socket device's report descriptor.
    static constexpr int kDescriptorTimeout = 1000;
    // The most reports one flush drops.
    static constexpr int kMaxFlushedReports = 4096;

    // The device's report lengths; a device whose report descriptor cannot be read or parsed is
    // not opened.
    bool OpenDevice(const CUsbDeviceInfo& record) override;
    // The system's HID support needs no library here.
    bool IsLibraryLoaded() const { return true; }
    // Drops every input report waiting, without waiting for more; false without a device.
    bool FlushQueue();
    // Up to the milliseconds for the pending transfer to be ready to complete: kWaitSignalled,
    // kWaitTimeout, kWaitFailed, or kWaitAbandoned when no transfer is pending.
    uint32_t WaitForIo(uint32_t milliseconds);
    // A read of one input report into the buffer (the count is the input report length) or a
    // write of one output report; true when it completed at once, with the bytes transferred.
    bool StartRead(uint8_t* buffer, uint32_t count, uint32_t* transferred);
    bool StartWrite(const uint8_t* buffer, uint32_t count, uint32_t* transferred);
    // Completes the pending transfer without waiting; false with kIoPending while it cannot, false
    // without a pending transfer.
    bool GetTransferResult(uint32_t* transferred);
    // Gives the pending transfer up; false without a device.
    bool CancelTransfer();
    uint16_t GetInputReportLength() const { return m_inputLength; }
    uint16_t GetOutputReportLength() const { return m_outputLength; }
    static bool IsBaudrateSupported(uint32_t baudrate) { return baudrate == 1000000 || baudrate == 1041700; }

    std::unique_ptr<CUsbDeviceInfo> CreateRecord() const override;

private:
    enum class ETransfer
    {
        None,
        Read,
        Write,
    };

    bool OpenSocket(const CStdStr& path, std::vector<uint8_t>& descriptor);
    bool OpenHidraw(const CStdStr& path, std::vector<uint8_t>& descriptor);
    // One try of the pending transfer: true when it completed with the bytes transferred; false
    // with kIoPending while it cannot, else false with the cause (the transfer is over).
    bool Complete(uint32_t* transferred);
    // One report from the device without waiting: the byte count, or -1 with errno.
    ssize_t ReceiveReport(uint8_t* buffer, size_t count);

    bool m_isSocket = false;
    bool m_numbered = false;
    uint16_t m_inputLength = 0;
    uint16_t m_outputLength = 0;
    ETransfer m_pending = ETransfer::None;
    uint8_t* m_readBuffer = nullptr;
    std::vector<uint8_t> m_writeReport;
    uint32_t m_count = 0;
};

class CDvxHidHndl : public CDvxHidHndlBase
{
};
