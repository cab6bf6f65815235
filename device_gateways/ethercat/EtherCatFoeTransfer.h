// CEtherCatFoeTransfer: File access over EtherCAT (FoE) for the EtherCAT device gateways, one engine
// for every gateway class with file commands, told apart by a traits record. The gateway is the FoE
// client: each packet it sends is an FPWR into the slave's write mailbox, each packet the slave
// sends is fetched by an FPRD from its read mailbox, and every telegram keeps the locks below
// ("KeepLock") until the file command ends the transfer with the unlock-mailbox command.
//
// The six requests (read and write request, send and receive ACK, send and receive DATA) build the
// mailbox header with the exchange's header builder, so they share its per-station mailbox counter.
// On them the six file commands are built: ReadFile and WriteFile run a whole transfer, the
// initiate and segment commands one step each, the gateway lock staying with the owner of the
// initiate command until a segment command ends the transfer.
//
// A DATA packet the gateway sends holds min(write mailbox - 12, 1024) bytes, one it receives up to
// read mailbox - 12; a file always ends with a packet shorter than that, an empty one when its
// length is a multiple of it, and holds at most 16 MiB either way. Mailboxes of 12 bytes or less
// carry no packet and are refused, and so is a file name that the write mailbox cannot carry whole.
//
// What the slave sends is taken only when it answers the request: an FoE mailbox (type 4, a length
// within the read mailbox) with the opcode and packet number expected, or BUSY or ERROR where they
// may come. Anything else in the read mailbox is dropped and the mailbox read again, for at most
// the command's time-out. A slave that answers BUSY gets the request again: a packet sent within the
// command's time-out from its first BUSY, one received within the command's time-out.
#pragma once

#include "device_gateways/ethercat/EtherCatSdoExchange.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CGateway;

// What sets one gateway class's file commands apart.
struct SEtherCatFoeTraits
{
    // The device command ids of the six file commands.
    uint32_t readFile;
    uint32_t writeFile;
    uint32_t initiateSegmentedWriteFile;
    uint32_t initiateSegmentedReadFile;
    uint32_t segmentWriteFile;
    uint32_t segmentReadFile;
    // The trace names of the six requests.
    const char* readRequestName;
    const char* writeRequestName;
    const char* receiveAckName;
    const char* sendAckName;
    const char* receiveDataName;
    const char* sendDataName;
    // The shortest mailbox length of a read, write or data request and of an acknowledgement
    // (0: the length as it is). An empty DATA packet keeps its 6 bytes: a raised length would send
    // filler as file data.
    uint16_t minimumRequestLength;
    uint16_t minimumAckLength;
    // The largest file a transfer carries either way.
    size_t largestFile = 16u << 20;
};

class CEtherCatFoeTransfer
{
public:
    static constexpr uint8_t kMailboxTypeFoe = 4;
    // FoE opcodes.
    static constexpr uint8_t kReadRequest = 1;
    static constexpr uint8_t kWriteRequest = 2;
    static constexpr uint8_t kData = 3;
    static constexpr uint8_t kAck = 4;
    static constexpr uint8_t kError = 5;
    static constexpr uint8_t kBusy = 6;
    // The mailbox header and the FoE header (opcode, reserved byte, 32-bit field).
    static constexpr uint16_t kPacketOverhead = 12;
    // The most data bytes of a DATA packet the gateway sends.
    static constexpr uint32_t kLargestSentPacket = 1024;
    static constexpr uint32_t kLongestFileName = 259;

    // Where the requests of one file command go.
    struct SContext
    {
        SEtherCatTarget target;
        SEtherCatMailboxConfiguration mailboxes;
        uint16_t station = 0;
        // The gateway's, for the errors the requests raise themselves.
        const CErrorProducer* producer = nullptr;
        // How long a request waits for its answer, in milliseconds.
        uint32_t timeoutMs = 0;
    };

    // What an acknowledgement request received: the ACK, or BUSY with the progress in per mille.
    struct SAck
    {
        bool busy = false;
        uint32_t progress = 0;
    };

    // The exchange gives the mailbox commands and the header builder; it outlives the engine.
    CEtherCatFoeTransfer(CEtherCatSdoExchange& exchange, const SEtherCatFoeTraits& traits);

    // Whether the id is one of the traits' file commands.
    bool Serves(uint32_t commandId) const;
    // Runs a file command on the gateway: its lock (which a segment's owner must hold already),
    // the mailboxes (asked for under the lock), the station address, the read mailbox emptied
    // (but for a segment), the requests, the result with "errorCode" and the other returns, at
    // the end of a transfer the unlock-mailbox command and the release of the lock, and after a
    // time-out the read mailbox emptied again. Whether the command succeeded; without the lock or for an id
    // the traits do not name false, and the command stays unanswered.
    bool ProcessFileCommand(CCommandRoot& command, const SEtherCatTarget& target, CGateway& gateway,
                            const std::function<SEtherCatMailboxConfiguration()>& mailboxes,
                            CCommandRoot& unlockCommand);

    // The packet sizes of the mailboxes (0 when they carry none).
    static uint32_t SentPacketSize(const SEtherCatMailboxConfiguration& mailboxes);
    static uint32_t ReceivedPacketSize(const SEtherCatMailboxConfiguration& mailboxes);
    // BUSY's Done (low 16 bits) and Entire (high 16 bits) as per mille: Done * 1000 / Entire, or
    // Done * 10 when Entire is 0.
    static uint32_t BusyProgress(uint32_t field);

    // The six requests; each answers true on success, else false with the error in errorInfo.
    bool SendReadRequest(const SContext& context, uint32_t password, const std::vector<uint8_t>& fileName,
                         CErrorInfo& errorInfo);
    bool SendWriteRequest(const SContext& context, uint32_t password, const std::vector<uint8_t>& fileName,
                          uint8_t keepLock, CErrorInfo& errorInfo);
    // The ACK of the packet number, or BUSY (with its progress); ERROR fails with its code.
    bool ReceiveAck(const SContext& context, uint32_t packetNumber, SAck& ack, uint8_t keepLock,
                    CErrorInfo& errorInfo);
    bool SendAck(const SContext& context, uint32_t packetNumber, CErrorInfo& errorInfo);
    // The DATA packet of the packet number, at most capacity bytes, or BUSY (busy set, no data);
    // ERROR fails with its code.
    bool ReceiveData(const SContext& context, uint32_t packetNumber, uint32_t capacity, std::vector<uint8_t>& data,
                     bool& busy, CErrorInfo& errorInfo);
    // A DATA packet of the bytes given (at most 1024): the number and the byte count it went with.
    bool SendData(const SContext& context, uint32_t packetNumber, const uint8_t* data, uint32_t length,
                  uint8_t keepLock, uint32_t& sentNumber, uint32_t& written, CErrorInfo& errorInfo);

private:
    struct SFileCommand;

    bool ReadFile(SFileCommand& file);
    bool WriteFile(SFileCommand& file);
    bool InitiateSegmentedWriteFile(SFileCommand& file);
    bool InitiateSegmentedReadFile(SFileCommand& file);
    bool SegmentWriteFile(SFileCommand& file);
    bool SegmentReadFile(SFileCommand& file);
    // One DATA packet and its acknowledgement, the packet sent again while the slave answers BUSY,
    // for at most the command's time-out from the first BUSY; the byte count written.
    bool WritePacket(SFileCommand& file, uint32_t packetNumber, const uint8_t* data, uint32_t length,
                     uint32_t& written);
    // The DATA packet of the packet number, all within the command's time-out: while the slave
    // answers BUSY the request that asked for it (the read request for the first, else the ACK of
    // the one before) goes out again.
    bool ReadPacket(SFileCommand& file, uint32_t packetNumber, std::vector<uint8_t>& data);
    // The read request of the file command, kept for the transfer it opens.
    bool RequestRead(SFileCommand& file);

    CEtherCatSdoExchange& m_exchange;
    SEtherCatFoeTraits m_traits;
    // The password and file name of the last read request, sent again when the slave answers it BUSY.
    uint32_t m_readPassword = 0;
    std::vector<uint8_t> m_readFileName;
};
