// CGatewayKoraToZeltoSerialV1: carries the device commands of the Kora family over the
// ZeltoSerialV1 stack ("ZELTO_RS232"), whose frames count their data in 16-bit words. It owns
// three protocol-stack commands: the process command (a request and its answer), the send-frame
// command (a request without answer) and the abort command (which releases the locks a transfer
// keeps in the stack). It carries the Kora command set (object requests, segments with the older
// control byte, CAN frames) and the word-based serial object transfer (0xA to 0xD), whose answers
// begin with a 16-bit error word w that becomes the error 0x0F000000 + w. An answer of the wrong
// size fails with 0x31000003 "Bad data received". NMT services and sent CAN frames go without
// answer. The Kora2 gateway over this stack is built on the same translators.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoSerial.h"
#include "protocol/Command_PS_ZeltoSerialV1.h"

#include <memory>

class CGatewayKoraToZeltoSerialV1 : public CGatewayDCStoSerial
{
public:
    static constexpr uint32_t kReadODObject = 0x0A;
    static constexpr uint32_t kReadODObjectNextSegment = 0x0B;
    static constexpr uint32_t kWriteODObject = 0x0C;
    static constexpr uint32_t kWriteODObjectNextSegment = 0x0D;
    // The most data bytes of the first segment of a serial object write.
    static constexpr uint16_t kFirstSegmentMaximum = 54;
    // The device error range of the error words.
    static constexpr uint32_t kErrorWordBase = 0x0F000000;

    CGatewayKoraToZeltoSerialV1();
    ~CGatewayKoraToZeltoSerialV1() override;

    std::unique_ptr<CGateway> Clone() const override;

    // Sends the opcode and the request with the keep-lock flag and answers the answer's data; the
    // protocol layer's error, or none, goes into the error info.
    bool ProcessProtocol(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                         std::vector<uint8_t>& answer, CErrorInfo& errorInfo);
    // Sends the opcode and the request without waiting for an answer.
    bool SendFrame(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, CErrorInfo& errorInfo);

    // The commands of a family by the low word of their id.
    struct SFamily
    {
        const char* className;
        const char* producerName;
        // The serial object transfer (0xA to 0xD).
        bool objectTransfer;
        // LSS frames (0x30 send, 0x31 read).
        bool lssFrames;
    };

protected:
    explicit CGatewayKoraToZeltoSerialV1(const SFamily& family);

    bool Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                  std::vector<uint8_t>& answer, CErrorInfo& errorInfo) override;
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    bool ReadODObject(CCommandRoot& command, const STarget& target, bool first);
    bool WriteODObject(CCommandRoot& command, const STarget& target, bool first);
    // Sends a request that goes without answer, under the gateway lock.
    bool SendOnly(CCommandRoot& command, const STarget& target, uint8_t opCode, std::span<const uint8_t> request,
                  uint16_t commandSpecifier);
    // The three words at the head of a word-transfer answer; false with the error of a short
    // answer or of a non-zero error word.
    bool ReadWords(const std::vector<uint8_t>& answer, uint16_t (&words)[3], CErrorInfo& errorInfo) const;

    SFamily m_family;
    CCommand_PS_ZeltoSerialV1* m_processCommand = nullptr;
    CCommand_PS_ZeltoSerialV1* m_sendFrameCommand = nullptr;
};
