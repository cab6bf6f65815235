// CGatewayDCStoCANopen: the base of the device gateways onto the "CANopen"
// stack, the SDO client of a device. It owns the CANopen protocol-stack
// commands its family needs, built once and reused, and runs them as SDO steps
// (initiate and segment, download and upload, abort, network indication),
// turning each SDO answer into the device command's result: a failed step
// passes on the protocol layer's error, an SDO abort from the device its abort
// code (also in "errorCode").
//
// The families differ in their command ids, in where the node id comes from and
// in their segment control bytes; a family is described by its SFamily traits.
// This class carries the Kora command numbering (Kora, Kora2: the commands
// carry the node id, the control byte holds count, toggle and more-segments
// bits) and the second numbering (Kora4, Torv, Vinto, Brel: the node id of the
// "NodeId" setting, toggle and last-segment bits beside separate counts); Lumo
// and Lumo2 add their own translators on the same steps.
//
// Node ids outside 1 to 127 are refused with 0x10000017 before anything is
// sent; a write that would have to be cut to fit an expedited transfer or a
// segment is refused with 0x1000000C, and one of 1 to 4 bytes states its size.
// A toggle that the device does not echo ends the transfer with an SDO abort,
// so that the stack releases the locks it keeps for the transfer; so does a
// segment that runs past the size the upload announced, or a last one that ends
// short of it (0x06070010, failing with 0x51000001). A read hands on only the
// bytes the device's answer carried;
// a device that answers the start of a segmented read expedited has sent the
// whole object, which the commands that return first data take; the others
// answer with its size and keep it for the next segment read, which hands it on
// as the last segment without a frame to the device.
#pragma once

#include "device_gateways/serial_canopen/GatewayDCStoPS.h"
#include "protocol/Command_PS_CANopen.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CGatewayDCStoCANopen : public CGatewayDCStoPS
{
public:
    struct STarget
    {
        CLayerManagerBase* lowerLayer;
        uint32_t handle;
        uintptr_t transactionHandle;
    };

    enum class ENumbering
    {
        // Ids 0x10 to 0x31 under the family code, node ids in the commands, older
        // control byte.
        Kora,
        // Ids 0x10 to 0x41 under the family code, node id from "NodeId", toggle and
        // last bits.
        Second,
        // The family's own translators.
        Own
    };

    // What a read of an object does when the device offers a segmented upload
    // instead.
    enum class ELargeObject
    {
        // Abort 0x08000000, then the failure code with the gateway's producer;
        // errorCode 0x08000000.
        AbortGeneral,
        // Abort with code 0, then the failure code with the gateway's producer;
        // errorCode 0.
        AbortZero,
        // The first segment is read at once and gives the read its bytes, at most 4; the rest of
        // a longer object is aborted with 0x08000000. A segment that fails fails the read as a
        // segment read does, and one that is not the last but carries fewer than 4 bytes fails
        // it with 0x51000001 (abort 0x06070010).
        TakeSegments,
        // No abort: 0x0F00FFC2 with the size indicated (the transfer stays open for
        // the owner), else 0x1000000A; errorCode that code.
        SegmentedRequired
    };

    struct SFamily
    {
        const char* className;
        const char* producerName;
        // The high word of the family's command ids.
        uint32_t familyCode;
        ENumbering numbering;
        ELargeObject largeObject;
        // The failure of ReadObject for a large object (AbortGeneral, AbortZero).
        uint32_t largeObjectFailure;
        // A toggle that is not echoed: the abort code sent, the failure (gateway's
        // producer) and the errorCode returned.
        uint32_t toggleAbortCode;
        uint32_t toggleFailure;
        uint32_t toggleErrorCode;
        // Second numbering: SendNMTService addresses the "NodeId" node (it has no
        // node input), and the SegmentedWrite answer carries the last-segment bit
        // of the request.
        bool nmtToSettingNode;
        bool segmentedWriteAnswersLastBit;
    };

    static constexpr uint32_t kGeneralError = 0x08000000;
    static constexpr uint32_t kToggleError = 0x05030000;
    static constexpr uint32_t kAccessError = 0x06010000;
    static constexpr uint32_t kSegmentedTransferRequired = 0x0F00FFC2;
    static constexpr uint32_t kLengthMismatch = 0x06070010;

    // The traits of a family on the second numbering (Kora4, Torv, Vinto, Brel): a read of an
    // object the device sends segmented takes its segments at once; a toggle that is not echoed is
    // aborted with 0x05030000, which is also the failure and the errorCode. The families differ
    // only in where an NMT service goes and whether a segmented write answers the last bit.
    static constexpr SFamily SecondFamily(const char* className, const char* producerName, uint32_t familyCode,
                                          bool nmtToSettingNode, bool segmentedWriteAnswersLastBit)
    {
        return {
            .className = className,
            .producerName = producerName,
            .familyCode = familyCode,
            .numbering = ENumbering::Second,
            .largeObject = ELargeObject::TakeSegments,
            .largeObjectFailure = 0,
            .toggleAbortCode = kToggleError,
            .toggleFailure = kToggleError,
            .toggleErrorCode = kToggleError,
            .nmtToSettingNode = nmtToSettingNode,
            .segmentedWriteAnswersLastBit = segmentedWriteAnswersLastBit,
        };
    }

    static constexpr uint8_t kMaxNodeId = 127;
    static constexpr size_t kExpeditedSize = CCommand_PS_CANopen::kExpeditedDataSize;
    static constexpr size_t kSegmentSize = CCommand_PS_CANopen::kSegmentDataSize;
    static constexpr size_t kFrameSize = 8;

    using Expedited = std::array<uint8_t, kExpeditedSize>;
    using Segment = std::array<uint8_t, kSegmentSize>;

    // The answer of an initiated upload.
    struct SUpload
    {
        bool expedited = false;
        bool sizeIndicated = false;
        uint8_t nonValidNbOfBytes = 0;
        Expedited data{};
        // The data bytes the answer frame carried.
        size_t carried = 0;
        uint32_t abortCode = 0;
    };
    // The answer of an upload segment, and what a download segment sends.
    struct SSegment
    {
        bool toggle = false;
        uint8_t nonValidNbOfBytes = 0;
        bool noMoreSegments = false;
        Segment data{};
        uint32_t abortCode = 0;
    };

    ~CGatewayDCStoCANopen() override;

    bool InitErrorHandling() override;
    // Commands of another layer, with a manager of another layer or with an id
    // the gateway does not carry are left untouched (0); a handled command is
    // traced IN and OUT.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;

    // The SDO steps, each on the gateway's own pre-built command: false without
    // that command or without a manager (nothing runs, the error info untouched);
    // else the inputs are set, the command runs, its returns are read whatever
    // the result, its error info (or none) is copied into the error info given,
    // and its result is answered. The COB-IDs are 0x600 + node and 0x580 + node.
    bool PsInitiateSdoDownload(const STarget& target, uint8_t node, bool expedited, bool sizeIndicated,
                               uint8_t nonValidNbOfBytes, uint16_t index, uint8_t subIndex, const Expedited& data,
                               uint32_t& abortCode, CErrorInfo* errorInfo);
    bool PsDownloadSdoSegment(const STarget& target, uint8_t node, const SSegment& segment, bool& answerToggle,
                              uint32_t& abortCode, CErrorInfo* errorInfo);
    bool PsInitiateSdoUpload(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex, SUpload& answer,
                             CErrorInfo* errorInfo);
    bool PsUploadSdoSegment(const STarget& target, uint8_t node, bool toggle, SSegment& answer,
                            CErrorInfo* errorInfo);
    bool PsAbortSdoTransfer(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex, uint32_t abortCode,
                            CErrorInfo* errorInfo);
    bool PsNetworkIndication(const STarget& target, uint8_t node, uint16_t networkId, uint8_t targetNode,
                             uint32_t& abortCode, CErrorInfo* errorInfo);
    bool PsReadCanFrame(const STarget& target, uint32_t cobId, uint8_t length, uint32_t timeout,
                        std::vector<uint8_t>& data, CErrorInfo* errorInfo);

    // The protocol-stack commands of the Kora and second numbering, in the order
    // they are built.
    static constexpr uint32_t kSdoClientCommands[] = {
        CCommand_PS_CANopen::kInitiateSdoDownload, CCommand_PS_CANopen::kDownloadSdoSegment,
        CCommand_PS_CANopen::kInitiateSdoUpload,   CCommand_PS_CANopen::kUploadSdoSegment,
        CCommand_PS_CANopen::kAbortSdoTransfer,    CCommand_PS_CANopen::kSendNmtService,
        CCommand_PS_CANopen::kSendCanFrame,        CCommand_PS_CANopen::kReadCanFrame,
        CCommand_PS_CANopen::kRequestCanFrame,     CCommand_PS_CANopen::kSendLssFrame,
        CCommand_PS_CANopen::kReadLssFrame};

protected:
    // Builds the protocol-stack commands of the ids, in that order.
    CGatewayDCStoCANopen(const SFamily& family, std::span<const uint32_t> commandIds);

    const SFamily& Family() const { return m_family; }
    // The translator of the command's id; false, the command untouched, for an id
    // the gateway does not carry. The base translates the Kora and the second
    // numbering.
    virtual bool Translate(CCommandRoot& command, const STarget& target);

    // The outcome of an SDO step: its failure (a failure about which the layer
    // below said nothing gets 0x10000014), or the device's abort code without
    // producer.
    bool Outcome(bool stepOk, uint32_t abortCode, CErrorInfo& errorInfo) const;
    void SetGatewayErrorCode(uint32_t code, CErrorInfo& errorInfo) const { SetGatewayError(code, errorInfo); }
    // A node id of 1 to 127, else 0x10000017 with the gateway's producer.
    bool CheckNodeId(uint32_t value, uint8_t& node, CErrorInfo& errorInfo) const;
    // The layer-3 "NodeId" of the command, else the gateway's setting "NodeId"
    // (which the device gives the declared default), checked; without either
    // 0x1000000C with the gateway's producer.
    bool SettingNodeId(CCommandRoot& command, uint8_t& node, CErrorInfo& errorInfo) const;

    // The end of a command: the result, errorCode as return 0 (when given), the
    // lock released.
    bool Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, const uint32_t* errorCode);
    // The end of an initiate or segment: the result and errorCode; the lock
    // released when the command failed or the transfer ended.
    bool FinishTransferStep(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t errorCode,
                            bool transferEnded);

    // The object translators after the lock and the node id, with the inputs
    // already read. Each calls SetResult, writes errorCode (return 0) and what it
    // reads (return 1), and releases the lock as the transfer asks. The
    // transfer's node and object are kept for the toggle abort.
    bool ReadObject(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex,
                    bool sizedData);
    // ReadObject's answer to an upload the device began segmented: the first segment, at most 4
    // of its bytes into the answer's data (carried: their count), the rest of the object aborted.
    bool ReadFirstSegment(const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex, SUpload& answer,
                          uint32_t& errorCode, CErrorInfo& errorInfo);
    // count: the bytes of the object to write (more than 4 are refused).
    bool WriteObject(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex,
                     std::span<const uint8_t> data, size_t count);
    // Return 1: the size the device announces (for the commands that have it).
    bool InitiateSegmentedRead(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index,
                               uint8_t subIndex);
    bool InitiateSegmentedWrite(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index,
                                uint8_t subIndex, uint32_t objectSize);
    // One segment of the open transfer of the node, with the toggle check; the
    // result and the returns are left to the caller. An object kept from an
    // expedited answer to the initiate comes as the last segment, echoing the
    // toggle asked for, and nothing is sent.
    bool ReadSegment(const STarget& target, uint8_t node, bool toggle, SSegment& answer, uint32_t& errorCode,
                     CErrorInfo& errorInfo);
    // data: at most 7 bytes (the caller refuses or splits more).
    bool WriteSegment(const STarget& target, uint8_t node, bool toggle, std::span<const uint8_t> data, bool last,
                      bool& answerToggle, uint32_t& errorCode, CErrorInfo& errorInfo);
    // AbortSegmentedTransfer: the abort 0x08000000, the command Failed with that
    // code (or the step's error), the owner's lock released; false.
    bool AbortTransfer(CCommandRoot& command, const STarget& target, uint8_t node, uint16_t index, uint8_t subIndex);
    // The single commands with their inputs from the first index given. NMT:
    // specifier and node; CAN frames: cobId, length (at most 8), data or
    // time-out; LSS: data (at most 8 bytes) or time-out. The caller holds the
    // lock, which each releases; errorCode (return 0, where the command has it)
    // is the code of the error, 0 when none.
    bool SendNmt(CCommandRoot& command, const STarget& target, uint8_t commandSpecifier, uint8_t node);
    bool SendCanFrame(CCommandRoot& command, const STarget& target, int firstInput);
    bool RequestCanFrame(CCommandRoot& command, const STarget& target, int firstInput);
    bool ReadCanFrame(CCommandRoot& command, const STarget& target, int firstInput);
    bool SendLssFrame(CCommandRoot& command, const STarget& target, int dataInput);
    bool ReadLssFrame(CCommandRoot& command, const STarget& target, int timeoutInput);

    // Where a command finds the node it addresses: an input of one byte or of two, or "NodeId"
    // (SettingNodeId); checked to 1 to 127.
    enum class ENodeSource
    {
        ByteInput,
        WordInput,
        Setting
    };
    bool FindNode(CCommandRoot& command, ENodeSource source, int input, uint8_t& node, CErrorInfo& errorInfo) const;
    // AbortSegmentedTransfer of a translator: the layer sets stacked, the node found (a refused one
    // fails the command, nothing sent), then AbortTransfer of the object in the two inputs from
    // indexInput.
    bool AbortCommand(CCommandRoot& command, const STarget& target, ENodeSource source, int nodeInput,
                      int indexInput);
    // SendNMTService to a node given as a value, under the lock: 0 addresses all nodes; above 127
    // fails with 0x10000017, nothing sent (also as errorCode, where the command returns one).
    bool SendNmtToNode(CCommandRoot& command, const STarget& target, uint16_t node, uint8_t commandSpecifier,
                       bool returnsErrorCode);
    // The raw CAN and LSS frame commands under the lock, their inputs from the first given.
    enum class EFrameCommand
    {
        SendCan,
        RequestCan,
        ReadCan,
        SendLss,
        ReadLss
    };
    bool RunFrameCommand(CCommandRoot& command, const STarget& target, EFrameCommand frameCommand, int firstInput);

    // The data bytes of a segment that leaves so many bytes unused.
    static uint8_t SegmentCount(uint8_t nonValidNbOfBytes);
    // The data bytes of an expedited upload answer: those it states, else 4.
    static uint32_t ExpeditedCount(const SUpload& answer);

    // The pre-built command of the id, or null.
    CCommand_PS_CANopen* Command(uint32_t commandId) const;
    // Resets and runs a pre-built command; its error info (or none) into the
    // error info given.
    bool Run(CCommand_PS_CANopen* command, const STarget& target, CErrorInfo* errorInfo);

    // The node and object of the open transfer, as the last initiate set them.
    uint8_t m_transferNode = 0;
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    // The bytes an upload with announced size still has to deliver; segments beyond them are
    // refused.
    bool m_readAnnounced = false;
    uint32_t m_readRemaining = 0;

private:
    // The node and object of the transfer that a command begins; an object kept
    // for a segment read is dropped.
    void BeginTransfer(uint8_t node, uint16_t index, uint8_t subIndex);
    // The start of a segment command of the Kora or second numbering: false, nothing done, when
    // the command's owner holds no lock; false when its node is refused (the command failed, the
    // transfer ended); else true with the node.
    bool SegmentNode(CCommandRoot& command, uint8_t& node);
    // The segment read of the Kora and of the second numbering, each with its control byte.
    bool NumberedSegmentRead(CCommandRoot& command, const STarget& target);
    bool KoraSegmentWrite(CCommandRoot& command, const STarget& target);
    bool SecondSegmentedWrite(CCommandRoot& command, const STarget& target);
    // The node of the command: the input for the Kora numbering, else "NodeId".
    bool NodeOf(CCommandRoot& command, int input, uint8_t& node, CErrorInfo& errorInfo) const;

    const SFamily& m_family;
    std::vector<CCommand_PS_CANopen*> m_commands;
    // The object of 4 bytes or fewer that the device sent whole in answer to an
    // initiated read whose command has no place for it, as the segment that hands
    // it on.
    bool m_held = false;
    SSegment m_heldSegment;
};
