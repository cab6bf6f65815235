// CGatewayEtherCATToI: the base of the gateways that carry the "EtherCAT-CoE" protocol-stack
// commands to an interface. It dispatches each command id onto one operation (the datagrams,
// the CoE SDO telegrams, the FoE telegrams) and serves the unlock-mailbox service, which only
// ends a gateway lock kept for a mailbox exchange. The leaves hold the interface's write and read
// commands and carry out the operations; one that a leaf does not carry answers false, so the
// command ends with 0x10000010 "Function not supported".
#pragma once

#include "protocol/GatewayPStoI.h"

#include <cstdint>
#include <memory>

class CGatewayEtherCATToI : public CGatewayPStoI
{
public:
    CGatewayEtherCATToI(std::unique_ptr<CCommandRoot> writeCommand, std::unique_ptr<CCommandRoot> readCommand);

    int ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t lowerLayerHandle,
                       uintptr_t transactionHandle) override;
    // The lock owner's locks are kept whole: the interface commands run under owner 0.
    int SetLayerParameterStack(CCommandRoot* command) override;

    // One operation per command (in this order); each takes the command, the interface manager,
    // the interface handle and the transaction handle and answers the command's success.
    virtual bool SdoDownloadExpeditedRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                             uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoDownloadExpeditedResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                              uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadExpeditedRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                           uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadExpeditedResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoDownloadNormalRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                          uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoDownloadNormalResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                           uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoDownloadSegmentRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                           uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoDownloadSegmentResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                            uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadNormalRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                        uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadNormalResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                         uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadSegmentRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                         uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool SdoUploadSegmentResponse(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                          uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool AbortSdoTransferRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                         uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool Aprd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle);
    virtual bool Apwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle);
    virtual bool Fprd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle);
    virtual bool Fpwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                      uintptr_t transactionHandle);
    virtual bool Brd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                     uintptr_t transactionHandle);
    virtual bool Bwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                     uintptr_t transactionHandle);
    virtual bool Lrd(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                     uintptr_t transactionHandle);
    virtual bool Lwr(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                     uintptr_t transactionHandle);
    virtual bool FoeWriteRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool FoeReadRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                uintptr_t transactionHandle);
    virtual bool FoeDataRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                uintptr_t transactionHandle);
    virtual bool FoeAckRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                               uintptr_t transactionHandle);
    virtual bool FoeErrorRequest(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                 uint32_t interfaceHandle, uintptr_t transactionHandle);
    virtual bool FoeBusyRequest(CCommandRoot* command, CInterfaceManager* interfaceManager, uint32_t interfaceHandle,
                                uintptr_t transactionHandle);
    // Releases the lock the command's owner holds (whether or not it holds one) and succeeds;
    // nothing is sent. False without a command.
    virtual bool UnlockMailboxService(CCommandRoot* command, CInterfaceManager* interfaceManager,
                                      uint32_t interfaceHandle, uintptr_t transactionHandle);

    CCommandRoot* GetWriteCommand() const { return m_writeCommand.get(); }
    CCommandRoot* GetReadCommand() const { return m_readCommand.get(); }

private:
    std::unique_ptr<CCommandRoot> m_writeCommand;
    std::unique_ptr<CCommandRoot> m_readCommand;
};
