// CGatewayZeltoSerialV2ToI: carries the command "Zelto Serial V2 Protocol" over a byte transport:
// builds the request frame, writes it, reads and checks one answer frame (destuffing, restart on
// 0x90 0x02, CRC) and returns the answer's fields. The leaves supply the transport (I_WriteData,
// I_ReadData) over their interface commands.
#pragma once

#include "protocol/GatewayPStoI.h"
#include "protocol/ZeltoSerialV2Frame.h"

#include <cstdint>
#include <vector>

class CGatewayZeltoSerialV2ToI : public CGatewayPStoI
{
public:
    // The longest frame on the wire: every byte after the start bytes stuffed.
    static constexpr uint32_t kMaxStuffedFrameSize =
        2 + 2 * (2 + CZeltoSerialV2Frame::kMaxDataSize + CZeltoSerialV2Frame::kCrcSize);
    // After a failed call the first answer counts only when no other frame follows it within this
    // gap: a device that answers queued requests one after the other sends the late answer first.
    // It is also the shortest quiet the line must keep after a failed call (one of time-out 0).
    static constexpr uint32_t kSettleGap = 100;
    // After a failed call the next request goes out only once the line has been quiet for this
    // many times the failed call's time-out: an answer late by up to twice its time-out is dropped.
    static constexpr uint32_t kSettleTimeouts = 2;

    // One answer frame; its data stays in the receive frame until the next reception.
    struct SAnswer
    {
        uint8_t opCode = 0;
        uint8_t len = 0;
        const uint8_t* data = nullptr;
        uint32_t dataSize = 0;
        uint16_t crc = 0;
    };

    CGatewayZeltoSerialV2ToI();

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // One request and its answer; the gateway lock stays held when "KeepLock" is set.
    virtual bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool AbortProtocol(CCommandRoot* command);

    // Reads one answer frame. The time-out (milliseconds from the start of the call; 0 fails
    // before anything is read) bounds the hunt for the frame's start; a frame that has begun is
    // read on while no gap between its bytes outlasts the port's read time-out, up to the time-out
    // plus the line time of the longest frame at the port's baud rate. A read that
    // finds the line gone ends the reception at once. An answer with Len 0 carries
    // expectedDataSize data bytes.
    bool ReceiveFrame(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                      uint32_t expectedDataSize, SAnswer& answer, uint32_t timeout, CErrorInfo* errorInfo);

    // Reads at least minimum and up to maximum bytes (one interface read when they are there).
    virtual bool I_ReadData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                            uintptr_t transactionHandle, uint8_t* buffer, uint32_t minimum, uint32_t maximum,
                            uint32_t* read, CErrorInfo* errorInfo) = 0;
    virtual bool I_WriteData(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                             uintptr_t transactionHandle, const uint8_t* bytes, uint32_t count, uint32_t* written,
                             CErrorInfo* errorInfo) = 0;

protected:
    // The inputs of a request and what the exchange sent.
    struct SRequest
    {
        uint8_t opCode = 0;
        uint8_t len = 0;
        std::vector<uint8_t> data;
        uint16_t crc = 0;
        uint8_t keepLock = 0;
        uint32_t expectedDataSize = 0;
        bool built = false;
    };

    // Fills the request from the command's inputs (its data buffer is reused).
    static void ReadRequest(const CCommandRoot& command, SRequest& request);
    // After a failed call: reads and drops what arrives until the line has been quiet for the
    // settle window, so that no late answer of that call is taken for this request's. A line that
    // does not fall quiet within the window and the line time of the longest frame fails with
    // 0x34000007, the request unsent. True at once on a line where no call failed.
    bool SettleLine(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                    CErrorInfo* errorInfo);
    // A call with this time-out failed, or answers of it may still come: the next request first
    // lets the line settle.
    void NoteUnsettled(uint32_t timeout);
    // Resets the port, builds the send frame and writes it. Data longer than one frame describes
    // is refused with 0x1000000C before anything is sent.
    bool WriteRequest(SRequest& request, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle, CErrorInfo* errorInfo);
    // The write-back of what was sent and the returns of the answer (zeroed without one).
    static void WriteResults(CCommandRoot& command, const SRequest& request, const SAnswer* answer);

    CZeltoSerialV2Frame m_sendFrame;
    CZeltoSerialV2Frame m_receiveFrame;

private:
    // One interface read of at least minimum bytes into the receive buffer, which it replaces;
    // the bytes a failed read delivered stay there too.
    bool FillReceiveBuffer(CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                           uintptr_t transactionHandle, uint32_t minimum, CErrorInfo* readError);
    // One read into the receive buffer of at least one byte that waits at most wait milliseconds;
    // lineGone (when given) tells whether the read found the line gone.
    bool ReadWithin(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle,
                    uint32_t wait, bool* lineGone);
    // Whether another frame begins after the one just read, in the bytes left of the last read
    // or in those that arrive within the settle gap; bytes before a 0x90 are passed over.
    bool FrameFollows(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uintptr_t transactionHandle);
    // The time so many bytes take on the line at the port's baud rate (the slowest rate when the
    // port tells none).
    static uint32_t GetLineTime(CInterfaceManager* interfaceManager, uint32_t interfaceHandle, uint32_t bytes);

    SRequest m_request;
    // The bytes of the last interface read and the position of the next one to look at.
    std::vector<uint8_t> m_receiveBuffer;
    uint32_t m_receiveSize = 0;
    uint32_t m_receivePosition = 0;
    // Set by a failed call: bytes of that exchange may still be on their way, and the next request
    // waits until the line has been quiet for the window since the tick.
    bool m_unsettled = false;
    uint32_t m_settleWindow = 0;
    uint32_t m_quietSince = 0;
    // Set from a failed call until an answer is taken: the first answer must not be followed by
    // another frame.
    bool m_afterFailure = false;
};
