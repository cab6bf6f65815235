// CCommand_PS_EtherCAT: the protocol-stack commands of the "EtherCAT-CoE" stack. Each one carries
// the fields of one EtherCAT telegram as parameters in wire order: the raw datagrams (APRD to
// LWR), the CoE SDO services split into request and response telegrams, the SDO abort, the FoE
// services, and the release of a gateway lock kept for a mailbox exchange.
#pragma once

#include "core/command/Command_PS.h"

#include <cstdint>

class CCommand_PS_EtherCAT : public CCommand_PS
{
public:
    // Datagrams: the low byte is the EtherCAT command code.
    static constexpr uint32_t kAprd = 0x00040001;
    static constexpr uint32_t kApwr = 0x00040002;
    static constexpr uint32_t kFprd = 0x00040004;
    static constexpr uint32_t kFpwr = 0x00040005;
    static constexpr uint32_t kBrd = 0x00040007;
    static constexpr uint32_t kBwr = 0x00040008;
    static constexpr uint32_t kLrd = 0x0004000A;
    static constexpr uint32_t kLwr = 0x0004000B;
    // CoE SDO telegrams.
    static constexpr uint32_t kSdoDownloadExpeditedRequest = 0x00040010;
    static constexpr uint32_t kSdoDownloadExpeditedResponse = 0x00040011;
    static constexpr uint32_t kSdoUploadExpeditedRequest = 0x00040012;
    static constexpr uint32_t kSdoUploadExpeditedResponse = 0x00040013;
    static constexpr uint32_t kSdoDownloadNormalRequest = 0x00040015;
    static constexpr uint32_t kSdoDownloadNormalResponse = 0x00040016;
    static constexpr uint32_t kSdoDownloadSegmentRequest = 0x00040017;
    static constexpr uint32_t kSdoDownloadSegmentResponse = 0x00040018;
    static constexpr uint32_t kSdoUploadNormalRequest = 0x00040019;
    static constexpr uint32_t kSdoUploadNormalResponse = 0x00040020;
    static constexpr uint32_t kSdoUploadSegmentRequest = 0x00040021;
    static constexpr uint32_t kSdoUploadSegmentResponse = 0x00040022;
    static constexpr uint32_t kAbortSdoTransferRequest = 0x00040023;
    // FoE telegrams.
    static constexpr uint32_t kFoeReadRequest = 0x00040030;
    static constexpr uint32_t kFoeWriteRequest = 0x00040031;
    static constexpr uint32_t kFoeDataRequest = 0x00040032;
    static constexpr uint32_t kFoeAckRequest = 0x00040033;
    static constexpr uint32_t kFoeErrorRequest = 0x00040034;
    static constexpr uint32_t kFoeBusyRequest = 0x00040035;
    static constexpr uint32_t kUnlockMailboxService = 0x00040100;

    CCommand_PS_EtherCAT() = default;
    explicit CCommand_PS_EtherCAT(uint32_t commandId);

    // Resets the command, gives it layer 2 and offers the id to the five definers in turn; the
    // unlock service gets name and id only. False for an id that none knows (the command stays
    // reset, with layer 2).
    bool InitCommand(uint32_t commandId);

    // Each definer gives the command name, id, inputs and returns of an id of its group (true);
    // for other ids it answers false and changes nothing. They do not reset the command.
    static bool InitDatagramCommand(CCommandRoot& command, uint32_t commandId);
    static bool InitSdoDownloadCommand(CCommandRoot& command, uint32_t commandId);
    static bool InitSdoUploadCommand(CCommandRoot& command, uint32_t commandId);
    static bool InitSdoAbortCommand(CCommandRoot& command, uint32_t commandId);
    static bool InitFoeCommand(CCommandRoot& command, uint32_t commandId);
};
