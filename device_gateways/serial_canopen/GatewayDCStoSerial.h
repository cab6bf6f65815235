// CGatewayDCStoSerial: the base of the device gateways onto the serial protocol stacks
// (ZeltoSerialV2, ZeltoSerialV1, InfoteamSerial). It holds the request and answer steps that
// their families share, each run through the stack's own exchange of one request and its answer:
// the expedited object read and write, the answers that carry only the device's 32-bit error code
// or the code and a fixed number of bytes, the two kinds of segment (the older control byte with
// length, toggle and more-segments bits, and the length byte with a separate control byte), the
// NMT reset services that may go unanswered, and the end of a segmented transfer.
//
// Every answer begins with the device's error code; a non-zero code is passed up unchanged. An
// answer too short or too long for what the command reads fails with the stack's "bad data" code
// and the gateway's producer, also where the device code could not be read, so that no failure
// carries error code 0. A request that would have to be cut to fit its field is refused with
// 0x1000000C "Bad parameter" before anything is sent.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoPS.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CGatewayDCStoSerial : public CGatewayDCStoPS
{
public:
    // Where a translator sends its request.
    struct STarget
    {
        CLayerManagerBase* lowerLayer;
        uint32_t handle;
        uintptr_t transactionHandle;
    };

    // Older segment control byte: the byte count of the segment, the toggle bit that the caller
    // alternates and the device echoes, and the flag set while more segments follow.
    static constexpr uint8_t kSegmentLengthMask = 0x3F;
    static constexpr uint8_t kSegmentToggleBit = 0x40;
    static constexpr uint8_t kMoreSegmentsBit = 0x80;
    // Control byte beside a length byte: the toggle bit and the last-segment flag.
    static constexpr uint8_t kToggleBit = 0x01;
    static constexpr uint8_t kLastSegmentBit = 0x02;

    static constexpr size_t kCodeSize = 4;
    static constexpr size_t kExpeditedSize = 4;
    static constexpr size_t kFrameSize = 8;

    // How many bytes an answer may carry after the device code.
    enum class EAnswerSize
    {
        // Exactly the bytes asked for; their values are taken also beside a device code.
        Exactly,
        // At least the bytes asked for, of which they are the first; a device code decides before
        // the length.
        AtLeast,
        // Exactly the bytes asked for, or a non-zero device code alone.
        ExactlyOrRefusal
    };
    // What return 1 of a command answered with the code and bytes gets.
    enum class EReturned
    {
        None,
        // The first returnedCount bytes (zeros where none were read).
        Bytes,
        // The first four as a UInt32 (0 after a failure).
        Size
    };
    struct SAnswer
    {
        size_t count;
        EAnswerSize size;
        EReturned returned;
        size_t returnedCount;
    };

    // A field of a request: an input of so many bytes (little-endian), or a constant byte.
    struct SRequestField
    {
        int input;
        uint8_t size;
        uint8_t constant;
    };
    static constexpr SRequestField InputField(int input, uint8_t size) { return {input, size, 0}; }
    static constexpr SRequestField ConstantField(uint8_t constant) { return {-1, 1, constant}; }

    const char* GetClassName() const { return m_className; }
    // Stamps layer 3 and the gateway's producer name.
    bool InitErrorHandling() override;
    // Commands of another layer, with a manager of another layer or with an id the gateway does
    // not carry are left untouched (0); a handled command is traced IN and OUT. AbortTransfer
    // ends the transfer and leaves the command without a result.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

protected:
    // The class name begins the trace texts; the producer name stamps the gateway's errors;
    // badDataCode is the stack's code for an answer of the wrong size.
    CGatewayDCStoSerial(const char* className, const char* producerName, uint32_t badDataCode);

    // Runs the translator of the command id; false, the command untouched, for an id the
    // gateway does not carry.
    virtual bool Translate(CCommandRoot& command, const STarget& target) = 0;
    // The abort command ends the owner's transfer; the command gets no result of its own.
    bool AbortTransfer(CCommandRoot& command, const STarget& target);

    // One request and its answer through the stack's process command. The keep-lock flag 1 keeps
    // the stack's locks for the command's owner after the answer, 0 releases them. The error
    // info gets the protocol layer's error, or none.
    virtual bool Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                          std::vector<uint8_t>& answer, CErrorInfo& errorInfo) = 0;

    // The exchange; a failure about which the layer below said nothing gets 0x10000014 "Bad
    // protocol stack handle".
    bool Request(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                 std::vector<uint8_t>& answer, CErrorInfo& errorInfo);
    void SetBadData(CErrorInfo& errorInfo) const;
    void SetBadParameter(CErrorInfo& errorInfo) const;
    // The device code of the answer's first four bytes: false with the bad-data code when the
    // answer is shorter, false with the code (without producer) when it is not 0.
    bool ReadDeviceCode(const std::vector<uint8_t>& answer, uint32_t& code, CErrorInfo& errorInfo) const;
    // Ends the transfer of the command's owner: the abort command, then the gateway's lock.
    void EndTransfer(CCommandRoot& command, const STarget& target);
    // The result of an NMT service: the reset services succeed whatever the line did, since a
    // node that resets may not answer.
    static bool NmtResult(uint16_t commandSpecifier, bool sent, CErrorInfo& errorInfo);

    // The parameters of a ZeltoSerial frame command (the process command of the stack, and the
    // send-frame command) by index.
    static constexpr int kFrameOpCode = 0;
    static constexpr int kFrameLength = 1;
    static constexpr int kFrameData = 2;
    static constexpr int kFrameCrc = 3;
    static constexpr int kFrameKeepLock = 4;
    // The op code and the request of a frame command, with the length and the CRC at 0 for the
    // stack to fill in.
    static void SetFrameInputs(CCommandRoot& frameCommand, uint8_t opCode, std::span<const uint8_t> request);
    // The data of the frame command's answer.
    static void GetFrameAnswer(const CCommandRoot& frameCommand, std::vector<uint8_t>& answer);

    // The request of the fields, in order.
    static std::vector<uint8_t> BuildRequest(const CCommandRoot& command, std::span<const SRequestField> fields);

    // An answer of the code and count bytes by the size rule; bytes holds count bytes, zeros where
    // none were taken.
    bool CodeAndBytes(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                      size_t count, EAnswerSize size, std::vector<uint8_t>& bytes, uint32_t& code,
                      CErrorInfo& errorInfo);
    // The four data bytes of an expedited write: more than four are refused, fewer filled with 0.
    bool ExpeditedField(const std::vector<uint8_t>& data, size_t size, std::vector<uint8_t>& request,
                        CErrorInfo& errorInfo) const;
    // An answer of exactly the code.
    bool CodeOnlyRequest(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                         uint32_t& code, CErrorInfo& errorInfo);
    // An answer of the code and at least count bytes, of which the first count are answered.
    bool CodeAndBytesRequest(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                             uint8_t keepLock, size_t count, std::vector<uint8_t>& bytes, uint32_t& code,
                             CErrorInfo& errorInfo)
    {
        return CodeAndBytes(target, opCode, request, keepLock, count, EAnswerSize::AtLeast, bytes, code, errorInfo);
    }
    // A CAN frame of the cobId and at most 8 bytes: {prefix, cobId, length, 8 bytes}.
    static std::vector<uint8_t> CanFrameRequest(std::span<const uint8_t> prefix, uint16_t cobId, uint16_t& length,
                                                const std::vector<uint8_t>& data);
    // An 8-byte field of the first bytes of the data.
    static std::array<uint8_t, kFrameSize> FrameField(const std::vector<uint8_t>& data);

    // A segment with the older control byte. Read: the answer is the code, the control byte and
    // at most 63 bytes; a count above the bytes held is replaced by the count held; the toggle bit
    // must be echoed. Write: the answer is the code, the control byte and one filler byte.
    bool ControlByteSegmentRead(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                uint8_t& answerControl, std::vector<uint8_t>& data, uint32_t& code,
                                CErrorInfo& errorInfo);
    bool ControlByteSegmentWrite(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                 const std::vector<uint8_t>& data, uint8_t& answerControl, uint32_t& code,
                                 CErrorInfo& errorInfo);
    // A segment with a length byte and a control byte whose bit 0 is the toggle bit. Read: the
    // answer is the code, the length, the control byte and at most 255 bytes; a length above the
    // bytes held is cut to them. Write: {length, control byte, data}, answered with the code, the
    // count written and the control byte.
    bool LengthByteSegmentRead(const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                               uint8_t& answerControl, std::vector<uint8_t>& data, uint32_t& code,
                               CErrorInfo& errorInfo);
    bool LengthByteSegmentWrite(const STarget& target, uint8_t opCode, uint8_t controlByte,
                                const std::vector<uint8_t>& data, uint8_t& written, uint8_t& answerControl,
                                uint32_t& code, CErrorInfo& errorInfo);

    // Whole commands of the shapes every family has, each under the gateway lock. A command
    // answered with the code and bytes returns the code (return 0) and what the answer rule says
    // (return 1); with keep-lock 0 it releases the lock, with 1 (the initiating command of a
    // segmented transfer) it keeps the locks on success and ends the transfer on failure. The
    // expedited read returns the code and 4 data bytes, the expedited write of size bytes of the
    // data the code, the initiating command answered with the code alone the code.
    bool CodeAndBytesCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                             std::span<const uint8_t> request, uint8_t keepLock, const SAnswer& rule);
    bool ExpeditedReadCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                              std::span<const uint8_t> request);
    bool ExpeditedWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                               std::vector<uint8_t> request, const std::vector<uint8_t>& data, size_t size);
    bool InitiateTransferCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                 std::span<const uint8_t> request);
    // The catalogue with toggle, more-segments and size inputs (Kora3, Soriv): the initiated write
    // returns the gateway's dataSizeMax and dataWritten 0; a read segment returns the code,
    // moreSegments, dataRead and data, a write segment the code and dataWritten, each ending the
    // transfer on failure or when no more segments follow.
    bool InitiateSizedWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode,
                                   std::span<const uint8_t> request, uint32_t dataSizeMax);
    bool FinishSizedSegmentRead(CCommandRoot& command, const STarget& target, bool ok, const CErrorInfo& errorInfo,
                                uint32_t code, uint32_t moreSegments, const std::vector<uint8_t>& data);
    bool FinishSizedSegmentWrite(CCommandRoot& command, const STarget& target, bool ok, const CErrorInfo& errorInfo,
                                 uint32_t code, uint32_t dataWritten, bool moreSegments);
    // The segment commands with a length byte whose caller builds the control byte: a read of
    // inputs controlByte and dummyByte (returns code, length, control byte, data) ends the
    // transfer at the answer's last-segment flag; a write of inputs length, controlByte and data
    // (returns code, length written, control byte) at the request's.
    bool LengthByteSegmentReadCommand(CCommandRoot& command, const STarget& target, uint8_t opCode);
    bool LengthByteSegmentWriteCommand(CCommandRoot& command, const STarget& target, uint8_t opCode);

    // The commands of the Kora command set, which the Kora and Kora2 families carry over both
    // serial stacks: object requests of index, subindex and the command's own node id, segments
    // with the older control byte (the transfer stays open while the answer's, or for a write the
    // request's, more-segments flag is set), CAN frames read with the request's opcode and LSS
    // frames read.
    bool KoraReadObject(CCommandRoot& command, const STarget& target);
    bool KoraWriteObject(CCommandRoot& command, const STarget& target);
    bool KoraInitiateSegmentedRead(CCommandRoot& command, const STarget& target);
    bool KoraInitiateSegmentedWrite(CCommandRoot& command, const STarget& target);
    bool KoraSegmentRead(CCommandRoot& command, const STarget& target);
    bool KoraSegmentWrite(CCommandRoot& command, const STarget& target);

    // Single commands that every family words alike, after a prefix (such as a network id) and
    // with their inputs from the index given. NMT: the request as built, answer not examined.
    // CAN frame: cobId, length (at most 8) and the data, answered with the code; a read sends
    // cobId and length and returns the code and length bytes of the frame. LSS frame: the 8 bytes
    // answered with the code; a read sends the time-out and returns the code and the 8 bytes.
    bool SendNmt(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                 uint16_t commandSpecifier);
    bool SendCanFrame(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> prefix,
                      int firstInput);
    bool ReadCanFrame(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> prefix,
                      int firstInput);
    bool SendLssFrame(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> prefix,
                      int dataInput);
    bool ReadLssFrame(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> prefix,
                      int timeoutInput);

    // The end of a single command: the result, the device code as return 0, the lock released.
    bool FinishSingle(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code);
    // The end of a segment command, after its other returns: the result, the device code as return
    // 0, and the transfer ended when the command failed or the segment was the last.
    bool EndSegment(CCommandRoot& command, const STarget& target, bool ok, const CErrorInfo& errorInfo, uint32_t code,
                    bool last);

    // The toggle check after a good code: 0x05030000 "Toggle error" with the gateway's producer.
    bool CheckToggle(uint8_t requestControl, uint8_t answerControl, uint8_t toggleBit, CErrorInfo& errorInfo) const;

private:
    const char* m_className;
    const char* m_producerName;
    uint32_t m_badDataCode;
};
