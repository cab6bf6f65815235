// CGatewayCANopenToI: carries the "CANopen" protocol-stack commands over one CAN port. It is the
// SDO client (expedited and segmented download and upload, abort), sends SDO network indications,
// NMT commands, raw CAN frames and LSS frames (0x7E5, answers on 0x7E4), and reads frames. Every
// frame it sends is one "Transmit CAN-Frame" and every frame it awaits one filtered "Receive
// CAN-Frame" on the port's interface manager.
//
// Locks: a successful initiate of a segmented transfer keeps the gateway lock for its owner until
// the last segment, a failed or aborted segment, or an abort; a successful network indication
// keeps it until that owner's next initiate ends (the owner is the command's lock owner, whichever
// thread it runs on). Other owners wait in the meantime, each no longer than its command's
// time-out (then it fails with 0x1000000B). An indication that no initiate follows within the
// indication's own time-out ends: a waiting owner releases it, the next holder of the lock sends
// the server an abort on the indication's COB-ID so that the route it holds open cannot take
// another transfer, and the owner's late initiate fails with 0x1000000B, nothing sent. The abort
// has a frame and a transmit command of its own and does not wait for the lock, so the owner of a
// running transfer ends it at once.
//
// Data that a frame cannot carry whole is refused with 0x1000000C and nothing is sent: none at all,
// or more than 4 bytes of an initiate download, 7 of a segment, 8 of a CAN or LSS frame.
//
// Answers: a frame shorter than its command byte states is no answer; the data returned hold only
// bytes within the answer's length. An abort ends the step whatever its code; one without a code
// fails with 0x32000004. A transfer step that gets no answer is aborted in the node (0x05040000),
// so that a transfer the server holds open half-way does not meet the next one.
#pragma once

#include "core/command/Command_I_CAN.h"
#include "core/command/HandedDownStack.h"
#include "core/gateway/OwnerHold.h"
#include "core/platform/DvxLightMutex.h"
#include "protocol/CANopenFrame.h"
#include "protocol/GatewayPStoI.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class CGatewayCANopenToI : public CGatewayPStoI
{
public:
    CGatewayCANopenToI();
    ~CGatewayCANopenToI() override;

    std::unique_ptr<CGateway> Clone() const override;
    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // The leaves stamp their producer; this gateway keeps the stamp without one.
    bool InitErrorHandling() override;
    // The transmit and receive commands run under the command's lock owner and its layer sets
    // (without the protocol layer's own). Only for an owner that holds the lock, under the
    // indication mutex: an indication that runs out hands the commands to another owner while its
    // own owner may still be at the end of a command.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // Whether the answer frame is the server's answer to the request frame: the server command
    // specifier that belongs to the request's (or an abort), and for initiates and network
    // indications the same three multiplexer bytes. A remote frame, or one shorter than the bytes
    // its command byte states, is none.
    static bool MatchesRequest(const CCANopenFrame& request, const CCANopenFrame& answer);

protected:
    // The leaves: the same gateway with the producer name of their adapter kind.
    explicit CGatewayCANopenToI(const char* producerName);

    template <class TLeaf>
    std::unique_ptr<CGateway> CloneAs() const
    {
        auto clone = std::make_unique<TLeaf>();
        CopySettingsTo(*clone);
        return clone;
    }

private:
    // The port a command works on.
    struct SLink
    {
        CInterfaceManager* interfaceManager;
        uint32_t interfaceHandle;
        uintptr_t transactionHandle;
    };

    bool InitiateSdoDownload(CCommandRoot& command, const SLink& link);
    bool DownloadSdoSegment(CCommandRoot& command, const SLink& link);
    bool InitiateSdoUpload(CCommandRoot& command, const SLink& link);
    bool UploadSdoSegment(CCommandRoot& command, const SLink& link);
    bool AbortSdoTransfer(CCommandRoot& command, const SLink& link);
    bool NetworkIndication(CCommandRoot& command, const SLink& link);
    bool SendNmtService(CCommandRoot& command, const SLink& link);
    bool SendCanFrame(CCommandRoot& command, const SLink& link);
    bool RequestCanFrame(CCommandRoot& command, const SLink& link);
    bool ReadCanFrame(CCommandRoot& command, const SLink& link);
    bool SendLssFrame(CCommandRoot& command, const SLink& link);
    bool ReadLssFrame(CCommandRoot& command, const SLink& link);

    // Resets the port (discarding frames that wait to be read), then sends the frame through the
    // transmit command; its outcome goes into the error info.
    bool TransmitFrame(const SLink& link, const CCANopenFrame& frame, CErrorInfo* errorInfo);
    // Sends the frame through the given transmit command, without a port reset.
    static bool SendFrame(const SLink& link, CCommandRoot& transmitCommand, const CCANopenFrame& frame,
                          CErrorInfo* errorInfo);
    // One filtered receive within the time-out into the frame (cleared when nothing came).
    bool ReceiveFrame(const SLink& link, uint32_t cobIdFilter, uint32_t timeout, CErrorInfo* errorInfo,
                      CCANopenFrame& frame);
    // After the request frame went out: frames on the answer COB-ID until one matches it or the
    // time is up. Without a match the error is 0x32000001 when only other answers came, else the
    // receive error of the port.
    bool AwaitAnswer(const SLink& link, uint32_t answerCobId, uint32_t timeout, CErrorInfo* errorInfo);
    // Sends the request frame and awaits its answer on the command's "cobId Server->Client"
    // within its time-out. An SDO transfer step left without answer is aborted in the server
    // (0x05040000); an abort answer without a code fails with 0x32000004.
    bool Exchange(CCommandRoot& command, const SLink& link, CErrorInfo* errorInfo);
    // Sends the time-out abort for the transfer of the last initiate on the request's COB-ID.
    void AbortUnansweredTransfer(const SLink& link);
    // Data of 1 to largest bytes; else false with 0x1000000C.
    bool IsDataSizeValid(std::span<const uint8_t> data, size_t largest, CErrorInfo* errorInfo) const;
    // Frames on the COB-ID until one comes or the time is up (one attempt for 0); the frame's data
    // or, without one, the code.
    bool ReceiveAnyFrame(const SLink& link, uint32_t cobIdFilter, uint32_t timeout, uint32_t missingCode,
                         CErrorInfo* errorInfo);
    // Sends a frame of the given bytes (1 to 8) on the COB-ID under the lock: Send CAN Frame and
    // Send LSS Frame.
    bool SendDataFrame(CCommandRoot& command, const SLink& link, uint32_t cobId, int dataIndex);
    // Reads one frame on the COB-ID under the lock: Read CAN Frame and Read LSS Frame.
    bool ReadDataFrame(CCommandRoot& command, const SLink& link, uint32_t cobId, uint32_t timeout);
    // Sets the result and, when asked, releases the owner's hold of the lock and ends its network
    // indication.
    void Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, bool release);
    // Takes the lock for a command within its time-out (else the command fails with 0x1000000B),
    // then clears the route of an indication that ran out.
    bool LockCommand(CCommandRoot& command, const SLink& link);
    // Whether the owner may take the lock now: no indication of another owner is pending. Ends an
    // indication whose time is up first; the owner's own indication no longer runs out.
    bool MayTakeLock(uint32_t owner);
    // Whether an initiate of the owner may go on: false (0x1000000B in the error info, the
    // indication over) when the owner's indication ran out, so that its route is gone.
    bool IndicationStands(uint32_t owner, CErrorInfo& errorInfo);
    // The start of an initiate: the lock, and the owner's indication followed. False when the
    // command ends here.
    bool BeginInitiate(CCommandRoot& command, const SLink& link);

    const char* m_producerName;
    // The exchange's objects, used under the gateway lock.
    CCANopenFrame m_requestFrame;
    CCANopenFrame m_answerFrame;
    // Index and subindex of the transfer the last initiate began, for the abort of a segment.
    std::array<uint8_t, 3> m_transferMultiplexer{};
    CCommand_I_CAN m_transmitCommand;
    CCommand_I_CAN m_receiveCommand;
    // The settings the two commands were given last.
    CHandedDownStack m_handedDown{Layer::Protocol};
    // The network indication that keeps the lock for its owner until an initiate follows: the
    // hold, the COB-ID it went on, and whether the route it left in the server was aborted since
    // it ran out. Under its own mutex.
    struct SIndication
    {
        COwnerHold hold;
        uint32_t cobId = 0;
        bool routeCleared = false;
    };
    CDvxLightMutex m_indicationMutex;
    SIndication m_indication;
    // The abort's own frame and transmit command, used under their own mutex.
    CDvxLightMutex m_abortMutex;
    CCANopenFrame m_abortFrame;
    CCommand_I_CAN m_abortCommand;
};
