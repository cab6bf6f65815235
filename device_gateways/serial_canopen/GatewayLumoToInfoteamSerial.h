// CGatewayLumoToInfoteamSerial: carries the device commands of the Lumo family (ids 0x1xxxx, the
// programmable controllers) over the InfoteamSerial stack, whose frames are chunks of a package.
// Each device command becomes one typed chunk (package type 0xF1, the opcode, the request of the
// command's port and fields); Login, Logout and SetState go as raw chunks whose answer's second
// byte is the device's code. Segments have a control byte whose bits 0 to 6 count the bytes and
// bit 7 marks the last segment. An answer that may be the device code alone is accepted so only
// with a non-zero code; any other size fails with 0x33000004. A request longer than one chunk's
// 132 bytes is refused with 0x1000000C before anything is sent.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoSerial.h"
#include "protocol/Command_PS_InfoteamSerial.h"

#include <memory>

class CGatewayLumoToInfoteamSerial : public CGatewayDCStoSerial
{
public:
    static constexpr uint32_t kSendNMTService = 0x1000E;
    static constexpr uint32_t kReadObject = 0x10010;
    static constexpr uint32_t kWriteObject = 0x10011;
    static constexpr uint32_t kInitiateSegmentedRead = 0x10012;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x10013;
    static constexpr uint32_t kSegmentRead = 0x10014;
    static constexpr uint32_t kSegmentWrite = 0x10015;
    static constexpr uint32_t kAbortSegmentedTransfer = 0x10016;
    static constexpr uint32_t kSendCANFrame = 0x10020;
    static constexpr uint32_t kRequestCANFrame = 0x10021;
    static constexpr uint32_t kReadCANFrame = 0x10022;
    static constexpr uint32_t kSendLSSFrame = 0x10030;
    static constexpr uint32_t kReadLSSFrame = 0x10031;
    static constexpr uint32_t kLogin = 0x10040;
    static constexpr uint32_t kLogout = 0x10041;
    static constexpr uint32_t kSetState = 0x10042;

    // The most request bytes one chunk carries.
    static constexpr size_t kMaxRequestSize = 132;
    static constexpr uint8_t kPackageType = 0xF1;
    static constexpr uint8_t kLastChunk = 0xFF;

    CGatewayLumoToInfoteamSerial();
    ~CGatewayLumoToInfoteamSerial() override;

    std::unique_ptr<CGateway> Clone() const override;

    // One typed chunk of the opcode and the request, and the answer's data.
    bool ProcessProtocol(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                         std::vector<uint8_t>& answer, CErrorInfo& errorInfo);
    // One raw chunk and the whole answer; answerWait is the milliseconds the stack waits for the
    // answer (the stack's own time-out when it is the command's kNoTimeout).
    bool SendChunk(const STarget& target, uint32_t answerWait, std::span<const uint8_t> request,
                   std::vector<uint8_t>& answer, CErrorInfo& errorInfo);

protected:
    bool Exchange(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                  std::vector<uint8_t>& answer, CErrorInfo& errorInfo) override;
    bool Translate(CCommandRoot& command, const STarget& target) override;

private:
    bool SegmentRead(CCommandRoot& command, const STarget& target);
    bool SegmentWrite(CCommandRoot& command, const STarget& target);
    bool ReadCANFrame(CCommandRoot& command, const STarget& target);
    bool DeviceControl(CCommandRoot& command, const STarget& target, std::span<const uint8_t> request);

    CCommand_PS_InfoteamSerial* m_processCommand = nullptr;
    CCommand_PS_InfoteamSerial* m_chunkCommand = nullptr;
};
