// CGatewayPStoDCS: the base of the gateways that carry the commands of a "CANopen" protocol stack
// through a gateway device: a Kora, Kora2, Kora4, Lumo or Lumo2 device reached over its own route
// forwards SDO, NMT, CAN-frame and LSS traffic to the other nodes of its CAN bus. The gateway's
// upper layer is 2 and its lower layer 3: it answers CANopen protocol-stack commands with device
// commands of the gateway device, run through that device's DCS manager and handle.
//
// It holds the one segmented SDO transfer that can be open at a time: the CAN side moves 7 bytes
// per segment, the device side as many as its own segments take (7, 63 or 255, lowered to what
// the device accepts). A download collects CAN segments and forwards device segments as soon as
// one can be formed; an upload reads device segments and slices them into CAN segments. The
// members differ in their device commands, in how they address the remote node, in their device
// segments and in a few choices, all described by one SFamily; the Lumo2 member adds the network
// indication on top.
//
// Locks: every initiate and the NMT, CAN-frame and LSS commands take the gateway lock of the
// command's owner; a segment command needs it held; a transfer keeps it from a successful
// segmented initiate up to its last segment, a failure or an abort. Abort and Cleanup
// Communication take none and run device commands of their own, so that they never share a
// pre-built command with a transfer running on another thread.
#pragma once

#include "protocol/GatewayPStoDevice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CCommand_DCS;

class CGatewayPStoDCS : public CGatewayPStoDevice
{
public:
    // The device commands of a member, by what they do for the CANopen commands.
    enum ERole
    {
        WriteObject,
        InitiateSegmentedWrite,
        SegmentWrite,
        ReadObject,
        InitiateSegmentedRead,
        SegmentRead,
        AbortTransfer,
        SendNmtService,
        RequestCanFrame,
        SendCanFrame,
        ReadCanFrame,
        SendLssFrame,
        ReadLssFrame,
        kRoleCount
    };

    // The device-side segment protocols.
    enum class ESegmentProtocol
    {
        // Kora, Kora2: control byte 0x80 more segments, 0x40 toggle, count in bits 0 to 5; the
        // device answers the count it took in its control byte.
        Kora,
        // Kora4: control byte bit 0 toggle, bit 1 last; counts beside it ("dataWritten",
        // "dataRead").
        Kora4,
        // Lumo: control byte = count (at most 63) plus 0x80 on the last segment, no toggle.
        Lumo,
        // Lumo2: a length beside the control byte 0x02 last, 0x01 toggle.
        Lumo2,
    };

    // Where the remote node id sits among the inputs of an object command: none (Kora4: it
    // travels as the layer parameter "NodeId"), before the index, or after the subindex.
    enum class ENodeAt
    {
        None,
        BeforeObject,
        AfterObject,
    };

    // The leading address inputs of an object command: the family's prefix (port number or
    // network id) when prefixed, then index and subindex with the node (of nodeSize bytes) where
    // nodeAt says.
    struct SObjectLayout
    {
        bool prefixed;
        ENodeAt nodeAt;
        uint8_t nodeSize;
    };

    // What comes before every device command: nothing, the setting "PortNumber" or the network
    // of the Lumo2 member.
    enum class EPrefix
    {
        None,
        PortNumber,
        RemoteNetwork,
    };

    // An initiate upload whose ReadObject fails goes on with InitiateSegmentedRead always, or
    // only for a code that is not 0, 0x05030000 or 0x05040000 to 0x05040004.
    enum class EUploadFallback
    {
        Always,
        UnlessSdoProtocolError,
    };

    // Cleanup Communication: not served; the error history first, a reset only for a node in
    // CAN error passive; or the reset of communication first, always.
    enum class ECleanup
    {
        None,
        CheckFirst,
        ResetFirst,
    };

    // SetTimeout writes the object when the gateway device's stack and interface are the ones
    // named (exact comparison; no name: any).
    struct STimeoutObject
    {
        const char* stackName;
        const char* interfaceName;
        uint16_t index;
    };

    struct SFamily
    {
        const char* className;
        std::unique_ptr<CCommand_DCS> (*makeCommand)(uint32_t commandId);
        // The id of each role; 0 where the member has no such command.
        std::array<uint32_t, kRoleCount> commandIds;
        SObjectLayout objectLayout;
        SObjectLayout abortLayout;
        EPrefix prefix;
        // A client-to-server COB-ID outside 0x600 to 0x67F fails with 0x1000000C (else node 0).
        bool checkedCobId;
        // The remote node goes as the only layer parameter "NodeId" of the device command.
        bool nodeInLayerParameter;
        // ReadObject and WriteObject carry the object's length after their data.
        bool sizedObjectCommands;
        // NMT node and specifier are 2 bytes, or 1 (Lumo2).
        uint8_t nmtValueSize;
        ESegmentProtocol segmentProtocol;
        // The most bytes of one device segment at the start of a download.
        uint32_t deviceSegmentSize;
        // A download consults the gateway's mode (0x1000000D when it is not 0).
        bool downloadChecksMode;
        EUploadFallback uploadFallback;
        // A segmented upload reports the object's size ("sizeIndicated", "data").
        bool uploadReportsSize;
        // A ReadObject failing with 0x0F00FFC2 opens the upload without InitiateSegmentedRead.
        bool segmentedRequiredOpensUpload;
        ECleanup cleanup;
        // The trace: the commands' trace texts, or the plain class name with "-Before" and
        // "-After".
        bool plainTrace;
        // SetTimeout writes nothing when the gateway device's own node id cannot be read (else it
        // addresses node 0).
        bool timeoutNeedsOwnNodeId;
        std::span<const STimeoutObject> timeoutObjects;
    };

    // The families of the Kora command numbering (Kora, Kora2): the remote node in the object
    // commands, 7-byte device segments with the older control byte; they differ in their
    // commands, their cleanup and their SetTimeout.
    static constexpr SFamily KoraNumbering(const char* className,
                                           std::unique_ptr<CCommand_DCS> (*makeCommand)(uint32_t commandId),
                                           const std::array<uint32_t, kRoleCount>& commandIds, ECleanup cleanup,
                                           bool timeoutNeedsOwnNodeId,
                                           std::span<const STimeoutObject> timeoutObjects)
    {
        return SFamily{
            .className = className,
            .makeCommand = makeCommand,
            .commandIds = commandIds,
            .objectLayout = {false, ENodeAt::AfterObject, 1},
            .abortLayout = {false, ENodeAt::BeforeObject, 2},
            .prefix = EPrefix::None,
            .checkedCobId = false,
            .nodeInLayerParameter = false,
            .sizedObjectCommands = true,
            .nmtValueSize = 2,
            .segmentProtocol = ESegmentProtocol::Kora,
            .deviceSegmentSize = 7,
            .downloadChecksMode = true,
            .uploadFallback = EUploadFallback::Always,
            .uploadReportsSize = false,
            .segmentedRequiredOpensUpload = false,
            .cleanup = cleanup,
            .plainTrace = false,
            .timeoutNeedsOwnNodeId = timeoutNeedsOwnNodeId,
            .timeoutObjects = timeoutObjects,
        };
    }

    ~CGatewayPStoDCS() override;

    // The maker of a family's device commands for SFamily::makeCommand.
    template <class TCommand>
    static std::unique_ptr<CCommand_DCS> MakeCommand(uint32_t commandId)
    {
        return std::make_unique<TCommand>(commandId);
    }

    // The lower object is the gateway device's DCS manager, the handle its DCS handle. False
    // (command untouched) for a command of another layer than 2, a lower object of another
    // layer than 3 or an id the member does not serve; called without a lower object, true for
    // a served id and nothing is run.
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // Every pre-built device command gets a copy of the command's layer parameter stack without
    // a leading layer-2 set, with its lock owner; false without a stack.
    int SetLayerParameterStack(CCommandRoot* command) override;
    // Writes the time-out (at most 0xFFFF ms; longer ones are written as 0xFFFF) to the gateway
    // device's object of the member's table for its stack and interface; false when no row
    // fits, a needed name or node id cannot be read, or the write fails.
    bool SetTimeout(CLayerManagerBase* deviceLayer, uint32_t deviceHandle, uint32_t timeout) override;

    // The remote node of a client-to-server COB-ID: 0 to 127 for 0x600 to 0x67F, else 0.
    static uint8_t NodeIdFromCobId(uint32_t cobId);
    static bool IsSdoRequestCobId(uint32_t cobId);

    // SDO abort codes the gateways tell apart or send.
    static constexpr uint32_t kToggleError = 0x05030000;
    static constexpr uint32_t kSdoProtocolTimedOut = 0x05040000;
    static constexpr uint32_t kSdoCrcError = 0x05040004;
    static constexpr uint32_t kGeneralError = 0x08000000;
    static constexpr uint32_t kSegmentedTransferRequired = 0x0F00FFC2;

protected:
    // The gateway to a remote node: its manager, handle and the transaction handle of the call.
    struct STarget
    {
        CLayerManagerBase* deviceLayer;
        uint32_t handle;
        uintptr_t transactionHandle;
    };
    // Where a device command goes: the remote node and the port or network before it.
    struct SAddress
    {
        uint8_t node = 0;
        uint8_t port = 0;
        uint16_t network = 0;
    };
    // What an address is needed for.
    enum class EUse
    {
        Initiate,
        DownloadSegment,
        UploadSegment,
        Abort,
        NmtService,
        // Send CAN Frame, Send LSS Frame: a missing network fails them.
        SendFrame,
        // Request and Read CAN Frame, Read LSS Frame: the Lumo2 member sends network 0 when
        // it has none.
        ReadFrame,
    };

    // Layers 2 and 3, the pre-built commands of the family and an empty transfer.
    explicit CGatewayPStoDCS(const SFamily& family);

    const SFamily& Family() const { return m_family; }

    // The operations of the members' own commands (Network Indication, Read CAN Frame of the
    // Lumo2 member); the base serves Network Indication with true and no result.
    virtual bool ServeOwnCommand(CCommandRoot& command, const STarget& target);
    // The address of a command for the use. The base: the port number where the family has one
    // (except for an abort; its failure fails the command), the node from the COB-ID for the SDO
    // commands.
    virtual bool ResolveAddress(CCommandRoot& command, const STarget& target, EUse use, SAddress& address,
                                CErrorInfo& errorInfo);
    // The lock at the start of every command but a segment and an abort: the base takes it with
    // CGateway::Lock.
    virtual bool LockTransfer(CCommandRoot& command);
    // The end of a transfer (its last segment, a failure, an abort, an initiate that opened
    // none) and of every other command that took the lock: the base releases the owner's lock.
    virtual void ReleaseTransfer(CCommandRoot& command);

    // A new gateway of the class with this gateway's layer numbers and settings; the transfer
    // is not copied.
    template <class TGateway>
    std::unique_ptr<CGateway> CloneAs() const
    {
        auto copy = std::make_unique<TGateway>();
        copy->m_upperLayer = m_upperLayer;
        copy->m_lowerLayer = m_lowerLayer;
        if (m_parameterSet && copy->m_parameterSet)
        {
            copy->m_parameterSet->Assign(*m_parameterSet);
        }
        return copy;
    }

    // Reading inputs of a protocol-stack command by index.
    template <class T>
    static T Input(const CCommandRoot& command, int index)
    {
        T value{};
        command.GetParameterData(index, &value, sizeof(value));
        return value;
    }
    static std::vector<uint8_t> InputBytes(const CCommandRoot& command, int index);
    static bool InputBool(const CCommandRoot& command, int index);

    // A device-layer setting of the gateway device: the command's layer-3 parameter of that name,
    // else the setting of the handle; 0x1000000C when neither has it.
    static bool GetDeviceSetting(CCommandRoot* command, const STarget& target, const char* name, void* value,
                                 uint32_t size, CErrorInfo& errorInfo);

    // The end of a protocol-stack command: SetResult and, where it has one, "abortCode".
    static void Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo);

    // Running a device command: its inputs after the address (the first free input index is
    // answered), the run with the error copied out, and its returns.
    CCommandRoot* Prepare(ERole role, const SAddress& address);
    bool Run(CCommandRoot& deviceCommand, const STarget& target, CErrorInfo& errorInfo) const;
    // The prefix of the family at input 0; the next input index.
    int SetPrefix(CCommandRoot& deviceCommand, const SAddress& address) const;

    // The pre-built command of the role, or null.
    CCommandRoot* Command(ERole role) const;
    // Request CAN Frame, Read CAN Frame and Read LSS Frame: the lock, the device command, its
    // data fitted to the frame's length as the command's "data", the result, the unlock.
    bool ReadFrame(CCommandRoot& command, const STarget& target, ERole role);

    // The transfer state.
    void ResetTransferState();
    std::vector<uint8_t> m_transferBuffer;
    uint32_t m_collectedLength = 0;
    uint32_t m_forwardedLength = 0;
    int m_lastSegment = 0;
    int m_toggle = 0;
    uint32_t m_deviceSegmentSize = 0;

private:
    bool Serves(uint32_t commandId) const;
    bool Dispatch(CCommandRoot& command, const STarget& target);
    void Trace(const CCommandRoot& command, int isOut) const;

    bool InitiateSdoDownload(CCommandRoot& command, const STarget& target);
    bool DownloadSdoSegment(CCommandRoot& command, const STarget& target);
    bool InitiateSdoUpload(CCommandRoot& command, const STarget& target);
    bool UploadSdoSegment(CCommandRoot& command, const STarget& target);
    bool AbortSdoTransfer(CCommandRoot& command, const STarget& target);
    bool SendNmtServiceCommand(CCommandRoot& command, const STarget& target);
    bool SendFrame(CCommandRoot& command, const STarget& target, ERole role);
    bool CleanupCommunication(CCommandRoot& command, const STarget& target);

    // The device steps.
    void SetObjectInputs(CCommandRoot& deviceCommand, const SObjectLayout& layout, const SAddress& address,
                         uint16_t index, uint8_t subIndex, int& next) const;
    bool DeviceWriteObject(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address,
                           uint16_t index, uint8_t subIndex, std::span<const uint8_t> data, CErrorInfo& errorInfo);
    bool DeviceReadObject(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address,
                          uint16_t index, uint8_t subIndex, uint32_t length, std::vector<uint8_t>& data,
                          CErrorInfo& errorInfo);
    // What a device sends with its initiate-read answer: the first bytes of the object, and
    // whether they are all of it.
    struct SInitialData
    {
        std::vector<uint8_t> bytes;
        bool complete = false;
    };
    bool DeviceInitiateSegmentedRead(const STarget& target, const SAddress& address, uint16_t index,
                                     uint8_t subIndex, uint32_t& objectLength, SInitialData& first,
                                     CErrorInfo& errorInfo);
    bool DeviceSegmentWrite(const STarget& target, const SAddress& address, std::span<const uint8_t> data,
                            bool last, uint32_t& accepted, CErrorInfo& errorInfo);
    bool DeviceSegmentRead(const STarget& target, const SAddress& address, std::vector<uint8_t>& data, bool& last,
                           CErrorInfo& errorInfo);
    bool DeviceAbort(const CCommandRoot& command, const STarget& target, const SAddress& address, uint16_t index,
                     uint8_t subIndex, uint32_t abortCode, CErrorInfo& errorInfo);
    bool DeviceNmt(CCommandRoot* deviceCommand, const STarget& target, const SAddress& address, uint16_t node,
                   uint16_t commandSpecifier, CErrorInfo& errorInfo);

    // The download's forward loop; complete when the last device segment went out whole.
    bool ForwardDownload(const STarget& target, const SAddress& address, bool& complete, CErrorInfo& errorInfo);
    // One CAN segment from the buffer, when one can be formed.
    bool SliceUpload(std::array<uint8_t, 7>& segment, uint32_t& count, bool& last);
    void AppendTransferData(std::span<const uint8_t> data, bool last);

    // Cleanup Communication on commands of its own, addressed to the gateway device itself.
    std::unique_ptr<CCommandRoot> MakeOwnCommand(ERole role, const CCommandRoot* origin) const;
    uint8_t OwnNodeId(const STarget& target) const;
    bool IsCanPassive(const CCommandRoot& origin, const STarget& target);
    void ResetFault(const CCommandRoot& origin, const STarget& target);
    bool OwnReadObject(const CCommandRoot* origin, const STarget& target, uint16_t index, uint8_t subIndex,
                       uint32_t length, std::vector<uint8_t>& data);
    bool OwnWriteObject(const CCommandRoot* origin, const STarget& target, uint16_t index,
                        std::span<const uint8_t> data);
    void OwnNmt(const CCommandRoot& origin, const STarget& target, uint8_t commandSpecifier);

    const SFamily& m_family;
    std::array<std::unique_ptr<CCommandRoot>, kRoleCount> m_commands;
    // The object and address of the open transfer, for the abort of a download the device stops
    // taking.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    SAddress m_transferAddress;
};
