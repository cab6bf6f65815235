// The CoE SDO server of the simulated EtherCAT slave: it takes one mailbox that the master wrote
// (mailbox header, CoE header, SDO service) and answers it with the mailbox the slave puts into
// its read mailbox: expedited, normal and segmented downloads and uploads over the device's
// object dictionary, and SDO aborts with the CiA 301 codes for refused accesses. Faults: a
// segment answer with the wrong toggle bit, an upload that announces another size, an abort of any
// code, an answer naming another index or subindex, another mailbox type or length, an answer held
// back for some polls, an echo of the request, an expedited upload without the size indicated.
#pragma once

#include "simulator/SimDevice.h"
#include "simulator/SimFaultPlan.h"

#include <cstdint>
#include <optional>
#include <vector>

class CSimEtherCatCoeServer
{
public:
    static constexpr size_t kMailboxHeaderSize = 6;
    static constexpr uint8_t kTypeCoe = 3;

    CSimEtherCatCoeServer(CSimDevice& device, const CSimFaultPlan& faults);

    // The answer to the mailbox (its bytes as the write mailbox holds them) within a read mailbox
    // of that size; none for a mailbox the server does not answer (another type, an abort, a
    // length that does not fit).
    std::optional<std::vector<uint8_t>> Handle(const std::vector<uint8_t>& mailbox, size_t readMailboxSize);
    // The polls of the read mailbox that the last answer is held back for (0: it goes in at once).
    uint32_t GetHeldPolls() const { return m_heldPolls; }

private:
    enum class EState
    {
        Idle,
        Downloading,
        Uploading,
    };

    struct SAnswer
    {
        std::vector<uint8_t> sdo;
        uint16_t coeHeader = 0x3000;
    };

    // The answer of the object rules to the SDO request (its bytes behind the CoE header).
    SAnswer Serve(const uint8_t* sdo, size_t sdoSize, uint16_t mailboxLength, uint16_t index, uint8_t subIndex,
                  size_t capacity);
    SAnswer Abort(uint16_t index, uint8_t subIndex, uint32_t code);
    SAnswer DownloadInitiate(const uint8_t* sdo, size_t size);
    SAnswer DownloadSegment(const uint8_t* sdo, size_t size, uint16_t mailboxLength);
    SAnswer UploadInitiate(uint16_t index, uint8_t subIndex, size_t capacity);
    SAnswer UploadSegment(uint8_t command, size_t capacity);
    std::optional<CSimFault> FindFault(ESimFaultKind kind) const;
    bool HasFault(ESimFaultKind kind) const;

    CSimDevice& m_device;
    const CSimFaultPlan& m_faults;
    uint32_t m_requestNumber = 0;
    uint32_t m_heldPolls = 0;
    uint8_t m_counter = 0;
    EState m_state = EState::Idle;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    uint32_t m_completeSize = 0;
    std::vector<uint8_t> m_data;
    size_t m_offset = 0;
    uint8_t m_toggle = 0;
};
