// CProtocolStack_EtherCAT: the protocol stack "EtherCAT-CoE" (EtherCAT datagrams, CoE SDO and
// FoE). It runs on the interfaces "Socket" and "TwinCAT" and keeps the mailbox layout that its
// gateway uses.
#pragma once

#include "protocol/ProtocolStackBase.h"

class CProtocolStack_EtherCAT : public CProtocolStackBase
{
public:
    // The mailbox layout: the low halves the start (0x1400) and length (0x0400) of the mailbox the
    // master reads, the high halves the start (0x1000) and length (0x0400) of the one it writes.
    static constexpr uint32_t kDefaultMailboxStarts = 0x10001400;
    static constexpr uint32_t kDefaultMailboxLengths = 0x04000400;

    CProtocolStack_EtherCAT();
    ~CProtocolStack_EtherCAT() override;

    std::unique_ptr<CProtocolStackBase> Clone() const override;
    // "Socket", then "TwinCAT", both tried; 1 only when both succeed.
    bool InitInterfaces(CErrorInfo* errorInfo) override;
    // The TwinCAT gateway for "TwinCAT" (without regard to case), the socket gateway for every
    // other name.
    bool CreateGateway(const CStdStr& interfaceName) override;
    bool GetCommandInfo(CStdStr* text) override;
    bool InitErrorHandling() override;
    // "Socket" or "TwinCAT", exactly.
    bool IsInterfaceSupported(const CStdStr& interfaceName) const override;

    void SetMailboxSettings(uint32_t starts, uint32_t lengths);
    uint32_t GetMailboxStarts() const { return m_mailboxStarts; }
    uint32_t GetMailboxLengths() const { return m_mailboxLengths; }

private:
    CProtocolStack_EtherCAT(const CProtocolStack_EtherCAT& other);

    uint32_t m_mailboxStarts = 0;
    uint32_t m_mailboxLengths = 0;
};
