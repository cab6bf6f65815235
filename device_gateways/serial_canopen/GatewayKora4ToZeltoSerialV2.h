// CGatewayKora4ToZeltoSerialV2: carries the device commands of the Kora4 family (and of the Quel
// devices) over the ZeltoSerialV2 protocol stack: object reads and writes, expedited and
// segmented, NMT services and LSS frames. Every request and answer field is little-endian; every
// answer begins with the device's 32-bit error code, which becomes the command's error.
//
// A segmented transfer runs under the gateway's lock, kept for the command's owner from the
// initiating command to the last segment, a failure or AbortTransfer; its protocol-stack
// commands carry "KeepLock", so that the locks below stay held as well. The byte counts a device
// answers are checked against the answer and against the object size it announced; a segment that
// breaks them, or an empty segment that is not the last, ends the transfer with 0x34000004 "Bad
// data size received". A segment request cannot tell the device how many bytes the caller wants:
// of a longer segment the caller gets the bytes it asked for, and ends the transfer itself. An
// object the device announces with 0 bytes reads as one empty last segment, which the gateway
// answers itself, since a size of 0 tells a Kora4 caller nothing.
//
// The Brel, Torv, Vinto and Dekt gateways carry their families' commands with the same
// translators, told apart by the low word of the command id and by their family's data: the high
// word of its command ids, where the node id comes from, which segmented-write answers count, and
// which NMT, CAN and LSS commands exist.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

#include <array>
#include <cstdint>
#include <memory>

class CGatewayKora4ToZeltoSerialV2 : public CGatewayDCStoZeltoSerialV2
{
public:
    static constexpr uint32_t kReadObject = 0x70010;
    static constexpr uint32_t kInitiateSegmentedRead = 0x70011;
    static constexpr uint32_t kSegmentedRead = 0x70012;
    static constexpr uint32_t kWriteObject = 0x70013;
    static constexpr uint32_t kInitiateSegmentedWrite = 0x70014;
    static constexpr uint32_t kSegmentedWrite = 0x70015;
    static constexpr uint32_t kAbortTransfer = 0x70016;
    static constexpr uint32_t kSendNMTService = 0x70020;
    static constexpr uint32_t kSendLSSFrame = 0x70040;
    static constexpr uint32_t kReadLSSFrame = 0x70041;

    // Control byte of a segment (kToggleBit, kLastSegmentBit): the toggle bit, which the device
    // echoes, and the last-segment flag (set by the device on a read, by the caller on a write).

    CGatewayKora4ToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;

    // The network commands of a family.
    enum class ENetworkCommands
    {
        // None: the family's NMT, CAN and LSS commands are not handled.
        None,
        // NMT with the node identifier as input, LSS frames.
        Kora4,
        // NMT to the node of the gateway's node id, CAN frames, LSS frames.
        Torv
    };
    struct SFamily
    {
        const char* className;
        const char* producerName;
        // The high word of the family's command ids; commands of another family are not handled.
        uint32_t familyCode;
        // The requests carry node id 0 instead of the "NodeId" setting.
        bool nodeIdZero;
        // A segmented write is answered only with the count written and the control byte.
        bool segmentedWriteFullAnswerOnly;
        ENetworkCommands network;
    };

protected:
    explicit CGatewayKora4ToZeltoSerialV2(const SFamily& family);

    bool Translate(CCommandRoot& command, const STarget& target) override;

    bool ReadObject(CCommandRoot& command, const STarget& target);
    bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target);
    bool SegmentedRead(CCommandRoot& command, const STarget& target);
    bool WriteObject(CCommandRoot& command, const STarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target);
    bool SegmentedWrite(CCommandRoot& command, const STarget& target);
    bool SendNMTService(CCommandRoot& command, const STarget& target);
    bool TorvSendNMTService(CCommandRoot& command, const STarget& target);

private:
    // The node id of an object request.
    uint8_t GetRequestNodeId(CCommandRoot& command) const;
    // Node id, index (little-endian) and subindex: the head of every object request.
    using SObjectHead = std::array<uint8_t, 4>;
    SObjectHead ObjectRequest(CCommandRoot& command) const;
    // The tail of both segmented-read commands: the result, the returns (the device's code, the
    // command's field 1, the count and the bytes delivered) and, when it ends, the transfer.
    void FinishReadSegment(CCommandRoot& command, const STarget& target, bool ok, const CErrorInfo& errorInfo,
                           uint32_t code, const void* field, uint32_t fieldSize, const uint8_t* data,
                           uint32_t dataRead, bool ends);
    // Ends the transfer and forgets what was left of it.
    void EndReadTransfer(CCommandRoot& command, const STarget& target);

    SFamily m_family;
    // The object bytes of the read transfer that are still to come.
    uint32_t m_readRemaining = 0;
    // The read transfer is of an object the device announced with 0 bytes: the device has no
    // transfer open, and the gateway answers the one empty last segment itself.
    bool m_emptyObjectPending = false;
};
