// CGatewayEtherCATToSocket: the "EtherCAT-CoE" gateway on the socket interface. Each command
// becomes one EtherCAT datagram image (header, data, working counter; every byte no field covers
// is 0xBA, but for a broadcast read, whose data the slaves OR into what went out, and a mailbox
// read, which goes out empty) that waits, registered, for its answer; an exchange joins every
// pending image, in the order they were registered, into the payload of one frame, sends it with
// "writeSocketFrame", polls "readSocketFrame" for the answer (waiting on the socket for the time
// left), checks it (headers, working counters) and copies each answered datagram's data and
// working counter back into its image, which is then marked answered. A mailbox read is
// answered only by a CoE or FoE mailbox that lies within the read mailbox.
//
// The operations lay the command's fields into the image (datagrams, CoE SDO, FoE), run the
// exchange and hand back what was answered. Requests take the gateway lock, the telegrams that
// continue an exchange need it already held; "KeepLock" keeps it for the owner afterwards.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/platform/DvxLightMutex.h"
#include "protocol/GatewayEtherCATToI.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// What an operation lays into its image and hands back (GatewayEtherCATToSocket.cpp).
struct SEtherCATDatagramLayout;

class CGatewayEtherCATToSocket : public CGatewayEtherCATToI
{
public:
    // The longest frame payload the socket interface carries.
    static constexpr uint32_t kMaxFramePayload = 1470;
    // The staging area of an SDO service part (from the SDO command byte on).
    static constexpr uint32_t kSdoBodySize = 1456;
    // A failed send is tried again after this many milliseconds.
    static constexpr uint32_t kSendRetryMilliseconds = 20;
    // A frame that came back unprocessed goes out again after this many milliseconds, twice as
    // many after each further one, up to the longest pause.
    static constexpr uint32_t kMissPauseMilliseconds = 1;
    static constexpr uint32_t kLongestMissPauseMilliseconds = 50;
    // Datagram image: header, data from offset 10, working counter behind the data.
    static constexpr uint32_t kHeaderSize = 10;
    static constexpr uint32_t kImageOverhead = 12;
    static constexpr uint16_t kLengthMask = 0x07FF;
    static constexpr uint16_t kMoreFollows = 0x8000;
    static constexpr uint8_t kFiller = 0xBA;

    CGatewayEtherCATToSocket();
    ~CGatewayEtherCATToSocket() override;

    std::unique_ptr<CGateway> Clone() const override;
    bool InitErrorHandling() override;

    bool SdoDownloadExpeditedRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                     uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoDownloadExpeditedResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                      uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoUploadExpeditedRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                   uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoUploadExpeditedResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                    uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoDownloadNormalRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                  uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoDownloadNormalResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                   uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoDownloadSegmentRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                   uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoDownloadSegmentResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                    uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoUploadNormalRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    // Also checks the answer's mailbox length against the request (0x1000000E "Buffer too small").
    bool SdoUploadNormalResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoUploadSegmentRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool SdoUploadSegmentResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                  uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool AbortSdoTransferRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle) override;
    bool Aprd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
              uintptr_t transactionHandle) override;
    bool Apwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
              uintptr_t transactionHandle) override;
    bool Fprd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
              uintptr_t transactionHandle) override;
    bool Fpwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
              uintptr_t transactionHandle) override;
    bool Brd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
             uintptr_t transactionHandle) override;
    bool Bwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
             uintptr_t transactionHandle) override;
    bool Lrd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
             uintptr_t transactionHandle) override;
    bool Lwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
             uintptr_t transactionHandle) override;
    bool FoeWriteRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                         uintptr_t transactionHandle) override;
    bool FoeReadRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                        uintptr_t transactionHandle) override;
    bool FoeDataRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                        uintptr_t transactionHandle) override;
    bool FoeAckRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                       uintptr_t transactionHandle) override;
    bool FoeErrorRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                         uintptr_t transactionHandle) override;
    bool FoeBusyRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                        uintptr_t transactionHandle) override;

    // The exchange engine. An image (n + 12 bytes, n = length word AND 0x7FF) is registered under
    // a key of its own, which orders the pending images by registration; the caller keeps the
    // image and forgets it (pending or answered) before freeing it.
    uint64_t RegisterImage(std::vector<uint8_t>* image);
    void ForgetImage(uint64_t key);
    // One exchange for everything pending: true when the answer arrived and was copied in. The
    // time-out (milliseconds) bounds the whole exchange; when it runs out the error info gets
    // 0x35000003 "EtherCAT - Frame not received". A frame that comes back unprocessed goes out
    // again after a pause that grows; a frame of reads alone goes out once more when nothing came
    // back within half of the time left.
    bool ExchangeFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                       uint32_t timeout, CErrorInfo* errorInfo);
    size_t GetPendingCount() const;
    size_t GetAnsweredCount() const;

private:
    bool RunOperation(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle, const SEtherCATDatagramLayout& layout);
    bool JoinPendingDatagrams();
    // Whether every datagram of the joined frame only reads, so that sending it again writes
    // nothing twice.
    bool OnlyReads() const;
    // The milliseconds left at now of a span that began at begin (microseconds), rounded up.
    static uint32_t SpanLeft(uint64_t begin, uint32_t span, uint64_t now);
    bool SendFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                   CErrorInfo* errorInfo);
    // Waits at most waitMilliseconds for the frame.
    bool ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                      uint32_t waitMilliseconds, CErrorInfo* errorInfo);
    // Walks the sent and the received datagrams side by side, handing each pair (the sent and the
    // received datagram, the received one's working counter) to visit, until the received chain
    // ends or visit says to stop; false (logged) when a datagram runs past its buffer.
    template <class TVisit>
    bool WalkDatagramPairs(const char* context, TVisit visit) const;
    bool CheckDatagramHeaders() const;
    bool CheckWorkingCounters() const;
    bool CopyReceivedDataFrame();
    static int LogBufferTooSmall(const char* context, uint32_t requested, uint32_t available);

    // A registered image and whether its answer came.
    struct SImage
    {
        uint64_t key;
        std::vector<uint8_t>* image;
        bool answered;
    };

    mutable CDvxLightMutex m_mapLock;
    // In the order of their keys; the list keeps its capacity, so that an exchange allocates
    // nothing once one ran.
    std::vector<SImage> m_images;
    uint64_t m_nextKey = 0;
    std::vector<uint8_t> m_sendBuffer;
    std::vector<uint8_t> m_receiveBuffer;
};
