// CGatewayEtherCatDevice: what the device gateways on "EtherCAT-CoE" (Kora4, Kora3, Soriv) share.
// A command runs with the stack's time-out and its trace lines; a file command goes to the FoE
// engine (for a family with files), every other to the family's own handler. The object
// dictionary commands become CoE SDO exchanges through the shared SDO engine, framed alike: the
// begin line, the gateway lock (which a segment's owner must hold already), the family's start
// of an exchange, the result and "errorCode", what the command hands back and the end line. The
// expedited and the initiating segmented read, the abort of a transfer and the ESC register
// commands are the same for every family; the segment requests and the expedited download are
// built here for the families' own handlers.
//
// A segmented transfer keeps the gateway lock and the locks below for the command's owner from
// the initiating command to the last segment, a failure or AbortTransfer.
#pragma once

#include "device_gateways/ethercat/EtherCatEsmExecutor.h"
#include "device_gateways/ethercat/EtherCatFoeTransfer.h"
#include "device_gateways/ethercat/EtherCatSdoExchange.h"
#include "device_gateways/ethercat/EtherCatStackTimeout.h"
#include "device_gateways/serial_canopen/GatewayDCStoPS.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a family's gateway names itself and how its exchanges run.
struct SEtherCatDeviceFamily
{
    const char* className;
    const char* producerName;
    SEtherCatSdoTraits traits;
    // Whether the unlock-mailbox service is journaled.
    bool journaledUnlock;
    // The file commands; none without.
    const SEtherCatFoeTraits* files;
};

class CGatewayEtherCatDevice : public CGatewayDCStoPS
{
public:
    ~CGatewayEtherCatDevice() override;

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    bool InitErrorHandling() override;
    int SetLayerParameterStack(CCommandRoot* command) override;

protected:
    using SRequest = CEtherCatSdoExchange::SRequest;
    using SResult = CEtherCatSdoExchange::SResult;

    CGatewayEtherCatDevice(const SEtherCatDeviceFamily& family, const SEtherCatMailboxConfiguration& mailboxes);

    // A command that is not a file command; whether it succeeded.
    virtual bool RunCommand(CCommandRoot& command, const SEtherCatTarget& target) = 0;
    // The mailboxes a file command runs with.
    virtual SEtherCatMailboxConfiguration FileMailboxes();
    // The start of an object dictionary command after its lock: the station address; false
    // (with the error) when the exchange cannot run.
    virtual bool BeginExchange(CCommandRoot& command, uint16_t& station, CErrorInfo& errorInfo);
    // Whether an object read asks for complete access.
    virtual bool CompleteAccess(const CCommandRoot& command) const;
    // The words of the begin and end lines of a register access.
    virtual void EscRegisterLogWords(bool write, bool byStation, std::string& begin, std::string& end) const;

    // The object dictionary commands every family has alike.
    bool ReadObject(CCommandRoot& command, const SEtherCatTarget& target);
    bool InitiateSegmentedRead(CCommandRoot& command, const SEtherCatTarget& target);
    bool AbortTransfer(CCommandRoot& command, const SEtherCatTarget& target);
    // The ESC register commands.
    bool ReadEscRegister(CCommandRoot& command, const SEtherCatTarget& target);
    bool WriteEscRegister(CCommandRoot& command, const SEtherCatTarget& target);

    // The begin and end lines of a command; nothing is formatted while the log takes no line.
    void LogBegin(const char* word) const;
    static void LogEnd(const char* word);
    // Sets the result and the error code as return 0.
    static void Finish(CCommandRoot& command, bool ok, const CErrorInfo& errorInfo, uint32_t code);
    // Releases the locks below and the gateway lock.
    void ReleaseLocks(CCommandRoot& command, const SEtherCatTarget& target);
    void SetGatewayFailure(uint32_t code, CErrorInfo& errorInfo) const;
    const CErrorProducer* GetProducer() const;

    // The frame of an object dictionary command: the begin line, the gateway lock (which a
    // segment's owner must hold already) and BeginExchange; then the exchange (whether it
    // matched, the slave's abort code, the error; called as exchange(station, code, errorInfo)),
    // the result and "errorCode", finish(ok) (the other returns and the locks it releases) and
    // the end line. The two steps are called in place, so that a command allocates nothing for them.
    template <class TExchange, class TFinish>
    bool RunObjectCommand(CCommandRoot& command, const char* word, bool segment, TExchange&& exchange,
                          TFinish&& finish)
    {
        LogBegin(word);
        if (!(segment ? CheckLock(&command) : Lock(&command)))
        {
            return false;
        }
        uint16_t station = 0;
        CErrorInfo errorInfo;
        uint32_t code = 0;
        const bool ok = BeginExchange(command, station, errorInfo) && exchange(station, code, errorInfo);
        Finish(command, ok, errorInfo, code);
        finish(ok);
        LogEnd(word);
        return ok;
    }
    // One exchange with the command's time-out; whether it matched, the slave's abort code and
    // the error.
    bool Exchange(const SEtherCatTarget& target, const CCommandRoot& command, uint16_t station,
                  const SRequest& request, SResult& result, uint32_t& abortCode, CErrorInfo& errorInfo);

    // "WriteObject" of the first length bytes (1 to 4) of value by an expedited download; one the
    // family refused (valid false) fails with 0x1000000C in place of the exchange.
    bool WriteExpedited(CCommandRoot& command, const SEtherCatTarget& target, bool valid, uint32_t value,
                        uint32_t length);
    // An expedited download of length bytes (1 to 4) of value, answered by a download response.
    static SRequest ExpeditedDownloadRequest(uint16_t index, uint8_t subIndex, uint32_t value, uint32_t length);
    // An upload segment request of the open transfer with the toggle; the answer's checks are
    // those of an upload segment, against the expected command byte the caller sets. It is the
    // gateway's own request, made anew in the buffers of the last one: a segment allocates nothing.
    SRequest& UploadSegmentRequest(uint8_t toggle);
    // How many bytes at the front of a matched upload segment answer's data are the segment's;
    // false (with the error) for an answer shorter than a segment's fixed part.
    bool TakeUploadSegment(const SResult& result, uint32_t& count, CErrorInfo& errorInfo);
    // A download segment of the open transfer with the first count bytes of given (at least 7
    // bytes go out), answered by a download segment response of the same toggle.
    SRequest DownloadSegmentRequest(uint8_t toggle, const std::vector<uint8_t>& given, size_t count, bool last) const;
    // The most bytes a download segment carries, within the write mailbox and the segment buffer.
    uint32_t SegmentCapacity() const;
    // The inputs of "Init ESM" its families share: the addresses, the identity, the SyncManager
    // images and the FMMUs.
    SEtherCatEsmInputs EsmInputs(CCommandRoot& command);
    // The end of "Init ESM" after the gateway lock and the family's check of the inputs: the
    // state machine (none when the inputs were refused) builds its init commands from them; then
    // the result and "errorCode", and the gateway lock is released.
    bool BuildEsm(CCommandRoot& command, CEtherCatStateMachine* stateMachine, const SEtherCatEsmInputs& inputs);
    // Whether the state is one of the five the state machine knows.
    static bool IsEsmState(uint16_t state);
    // A SyncManager image's length, and the mailboxes of a write and a read image.
    static uint64_t MailboxLength(uint64_t image);
    static SEtherCatMailboxConfiguration MailboxesOf(uint64_t writeImage, uint64_t readImage);

    CEtherCatSdoExchange m_exchange;
    std::unique_ptr<CEtherCatFoeTransfer> m_files;
    CEtherCatEscRegisterRequests m_registers;
    CEtherCatEsmExecutor m_executor{m_registers};
    CCommand_PS_EtherCAT* m_unlockCommand = nullptr;
    SEtherCatMailboxConfiguration m_mailboxes;
    // The object of the segmented transfer that is open, which an abort of a segment names.
    uint16_t m_transferIndex = 0;
    uint8_t m_transferSubIndex = 0;
    // The bytes of the open upload still to come, as its initiate announced them.
    uint32_t m_transferRemaining = CEtherCatSdoExchange::kUnknownSize;
    // The request and the result of the last upload segment, whose buffers the next one reuses.
    SRequest m_segmentRequest;
    SResult m_segmentResult;

private:
    // The initiate of an upload, sent as the telegram given, made anew in the buffers of the last
    // one. The slave chooses the form of its answer: a normal one, or for an object of up to 4
    // bytes an expedited one, whatever size the caller expects; the answer is polled as a normal
    // one, which holds either.
    SRequest& InitiateUploadRequest(uint32_t requestId, uint16_t index, uint8_t subIndex, bool completeAccess);
    // The first length bytes (at most 4) of an upload that the slave answered in the normal form:
    // those its initiate carried, then those of its segments while fewer came; a transfer with
    // bytes still to come is aborted. False (no bytes) when a segment failed.
    bool ReadUploadStart(CCommandRoot& command, const SEtherCatTarget& target, uint16_t station,
                         const SResult& initiate, uint8_t subIndex, uint32_t length, uint8_t* data, uint32_t& count,
                         uint32_t& code, CErrorInfo& errorInfo);
    // One register access of "ReadRegister" or "WriteRegister".
    bool AccessEscRegister(CCommandRoot& command, const SEtherCatTarget& target, bool write);

    // The request and the result of the last upload initiate, whose buffers the next one reuses.
    SRequest m_uploadRequest;
    SResult m_uploadResult;
    const SEtherCatDeviceFamily& m_family;
    // The layer settings and lock owner the pre-built telegrams were given last; they are given
    // again only when a command brings others.
    CLayerParameterStack m_handedDown;
    bool m_handedDownValid = false;
    // The stack's time-out that commands without one were lent last.
    CEtherCatStackTimeout::SKnown m_stackTimeout;
};
