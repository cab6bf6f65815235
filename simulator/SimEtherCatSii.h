// The slave information interface (SII) EEPROM of the simulated EtherCAT slave, as the slave
// controller's EEPROM description lays it out: 16-bit words, the identity from word 0x08 (vendor
// id, product code, revision number, serial number, two words each, from the device's identity
// object 0x1018), the bootstrap mailboxes at words 0x14 to 0x17 and the standard mailboxes at
// 0x18 to 0x1B (receive offset and size, then send offset and size, per family), the EEPROM size
// at word 0x3E and a category list from word 0x40 (empty but for Kora3, whose strings and general
// categories name the device).
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimDevice.h"

#include <cstdint>
#include <vector>

class CSimEtherCatSii
{
public:
    static constexpr uint32_t kWords = 0x80;
    static constexpr uint32_t kVendorId = 0x08;
    static constexpr uint32_t kProductCode = 0x0A;
    static constexpr uint32_t kRevisionNo = 0x0C;
    static constexpr uint32_t kSerialNo = 0x0E;
    static constexpr uint32_t kBootstrapMailboxes = 0x14;
    static constexpr uint32_t kStandardMailboxes = 0x18;

    // A mailbox as its offset and size words give it.
    struct SMailbox
    {
        uint16_t start;
        uint16_t size;
    };

    CSimEtherCatSii(const CStdStr& family, const CSimDevice& device);

    // The bytes of the words from the word address on, zeros beyond the EEPROM.
    void Read(uint32_t wordAddress, uint8_t* data, uint32_t length) const;
    uint16_t GetWord(uint32_t wordAddress) const;
    // The receive (master to slave) and send mailbox of the standard or the bootstrap words.
    SMailbox GetMailbox(uint32_t firstWord, bool send) const;

private:
    void PutDoubleWord(uint32_t wordAddress, uint32_t value);
    // Kora3: the strings (10) and general (30) categories that name the device.
    void PutNameCategories(const CSimDevice& device);

    std::vector<uint16_t> m_words;
};
