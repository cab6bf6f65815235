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
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoZeltoSerialV2.h"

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

    // Control byte of a segment: the toggle bit, which the device echoes, and the last-segment
    // flag (set by the device on a read, by the caller on a write).
    static constexpr uint8_t kToggleBit = 0x01;
    static constexpr uint8_t kLastSegmentBit = 0x02;

    CGatewayKora4ToZeltoSerialV2();

    std::unique_ptr<CGateway> Clone() const override;
    // Commands of another layer, with a manager of another layer or with an id the gateway does
    // not carry are left untouched (0). AbortTransfer ends the transfer and leaves the command
    // without a result.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // Stamps layer 3 and "GatewayKora4ToZeltoSerialV2".
    bool InitErrorHandling() override;

protected:
    // Where a translator sends its request.
    struct STarget
    {
        CLayerManagerBase* lowerLayer;
        uint32_t handle;
        uintptr_t transactionHandle;
    };

    bool ReadObject(CCommandRoot& command, const STarget& target);
    bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target);
    bool SegmentedRead(CCommandRoot& command, const STarget& target);
    bool WriteObject(CCommandRoot& command, const STarget& target);
    bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target);
    bool SegmentedWrite(CCommandRoot& command, const STarget& target);
    bool SendNMTService(CCommandRoot& command, const STarget& target);
    bool SendLSSFrame(CCommandRoot& command, const STarget& target);
    bool ReadLSSFrame(CCommandRoot& command, const STarget& target);

private:
    // Runs the request; on failure the error info holds the protocol layer's error (0x10000014
    // "Bad protocol stack handle" when the layer below ran nothing and said nothing).
    bool Request(const STarget& target, uint8_t opCode, std::span<const uint8_t> request, uint8_t keepLock,
                 std::vector<uint8_t>& answer, CErrorInfo& errorInfo);
    // The device's error code from the first four bytes of the answer: false with 0x34000004
    // when the answer is shorter, false with the code itself (without producer) when it is not 0.
    bool ReadDeviceCode(const std::vector<uint8_t>& answer, uint32_t& code, CErrorInfo& errorInfo) const;
    // The tail of both segmented-read commands: the result, the returns (the device's code, the
    // command's field 1, the count and the bytes delivered) and, when it ends, the transfer.
    void FinishReadSegment(CCommandRoot& command, const STarget& target, bool ok, const CErrorInfo& errorInfo,
                           uint32_t code, const void* field, uint32_t fieldSize, const uint8_t* data,
                           uint32_t dataRead, bool ends);
    // Ends the transfer of the command's owner: the abort command, then the gateway's lock.
    void EndTransfer(CCommandRoot& command, const STarget& target);

    // The object bytes of the read transfer that are still to come.
    uint32_t m_readRemaining = 0;
    // The read transfer is of an object the device announced with 0 bytes: the device has no
    // transfer open, and the gateway answers the one empty last segment itself.
    bool m_emptyObjectPending = false;
};
