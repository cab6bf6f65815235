/*
 * Builds the word image of a simulated slave's EEPROM once, in the constructor, and afterwards
 * only reads from it as words, bytes or mailbox descriptions. The family picks the mailbox row and
 * decides whether naming categories are written; the device's object 0x1018 supplies the identity.
 * Everything ends up in m_words, which starts as zeros, and the readers go through GetWord and so
 * share its bounds check.
 */
#include "simulator/SimEtherCatSii.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kSizeWord = 0x3E;
constexpr uint32_t kVersionWord = 0x3F;
constexpr uint32_t kFirstCategory = 0x40;
constexpr uint16_t kCategoryEnd = 0xFFFF;
constexpr uint16_t kStringsCategory = 10;
constexpr uint16_t kGeneralCategory = 30;

// The mailboxes a family's slave has: standard receive and send, bootstrap receive and send.
struct SFamilyMailboxes
{
    const char* family;
    CSimEtherCatSii::SMailbox standardReceive;
    CSimEtherCatSii::SMailbox standardSend;
    CSimEtherCatSii::SMailbox bootReceive;
    CSimEtherCatSii::SMailbox bootSend;
};

// Kora3 and Soriv slaves boot with their standard mailboxes; every family not listed has those
// of Kora3.
constexpr SFamilyMailboxes kFamilyMailboxes[] = {
    {"Kora4", {0x1000, 16}, {0x1080, 16}, {0x1800, 256}, {0x1900, 256}},
    {"Kora3", {0x1000, 0x400}, {0x1400, 0x400}, {0x1000, 0x400}, {0x1400, 0x400}},
    {"Soriv", {0x1000, 0x400}, {0x1400, 0x400}, {0x1000, 0x400}, {0x1400, 0x400}},
};

const SFamilyMailboxes& MailboxesOf(const CStdStr& family)
{
    for (const SFamilyMailboxes& mailboxes : kFamilyMailboxes)
    {
        if (family.CompareNoCase(mailboxes.family) == 0)
        {
            return mailboxes;
        }
    }
    // The fallback is chosen by index, so Kora3 has to stay the second row of the table.
    return kFamilyMailboxes[1];
}

// An entry the device refuses to read counts as 0. A value shorter than four bytes fills the first
// bytes of the result and leaves the others 0; a longer one is cut to four.
uint32_t IdentityValue(const CSimDevice& device, uint8_t subIndex)
{
    std::vector<uint8_t> value;
    if (device.ReadObject(0x1018, subIndex, value) != 0)
    {
        return 0;
    }
    uint32_t result = 0;
    std::memcpy(&result, value.data(), std::min<size_t>(value.size(), sizeof(result)));
    return result;
}
}

CSimEtherCatSii::CSimEtherCatSii(const CStdStr& family, const CSimDevice& device) : m_words(kWords, 0)
{
    const SFamilyMailboxes& mailboxes = MailboxesOf(family);
    PutDoubleWord(kVendorId, IdentityValue(device, 1));
    PutDoubleWord(kProductCode, IdentityValue(device, 2));
    PutDoubleWord(kRevisionNo, IdentityValue(device, 3));
    PutDoubleWord(kSerialNo, IdentityValue(device, 4));
    // The order follows the word layout: i = 0 fills words 0x14 and 0x15, i = 2 fills 0x18 and
    // 0x19, where kStandardMailboxes begins.
    const SMailbox order[] = {mailboxes.bootReceive, mailboxes.bootSend, mailboxes.standardReceive,
                              mailboxes.standardSend};
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_words[kBootstrapMailboxes + 2 * i] = order[i].start;
        m_words[kBootstrapMailboxes + 2 * i + 1] = order[i].size;
    }
    // Size in KiBit minus 1 (2 KiBit), version 1.
    m_words[kSizeWord] = 1;
    m_words[kVersionWord] = 1;
    // An end mark in the first category's place makes the list empty. PutNameCategories overwrites
    // it and sets its own end mark behind what it adds.
    m_words[kFirstCategory] = kCategoryEnd;
    if (family.CompareNoCase("Soriv") == 0)
    {
        // A 2048-byte EEPROM (16 KiBit).
        m_words[kSizeWord] = 15;
    }
    if (family.CompareNoCase("Kora3") == 0 || family.CompareNoCase("Soriv") == 0)
    {
        PutNameCategories(device);
    }
}

void CSimEtherCatSii::PutNameCategories(const CSimDevice& device)
{
    // The strings category holds the device name (0x1008) as string 1; the general category
    // names it as the device's name (its byte 2).
    std::vector<uint8_t> name;
    if (device.ReadObject(0x1008, 0, name) != 0)
    {
        name.clear();
    }
    // The cut keeps the categories inside the 0x80 words: 64 characters make 66 bytes or 33 words,
    // so with two header words each the categories take 35 and 18 words, and the end mark lands on
    // word 0x75.
    name.resize(std::min<size_t>(name.size(), 64));
    std::vector<uint8_t> strings = {1, static_cast<uint8_t>(name.size())};
    strings.insert(strings.end(), name.begin(), name.end());
    std::vector<uint8_t> general(32, 0);
    general[2] = 1;
    uint32_t word = kFirstCategory;
    for (const auto& [type, data] : {std::pair<uint16_t, std::vector<uint8_t>>{kStringsCategory, strings},
                                     std::pair<uint16_t, std::vector<uint8_t>>{kGeneralCategory, general}})
    {
        // An odd length is rounded up: a name of 5 characters gives 7 bytes and so 4 words, with
        // the last high byte left 0.
        const auto words = static_cast<uint16_t>((data.size() + 1) / 2);
        m_words[word] = type;
        m_words[word + 1] = words;
        for (size_t position = 0; position < data.size(); ++position)
        {
            // Even positions go into the low byte, odd ones into the high byte. The OR relies on
            // these words still being zero from the constructor.
            m_words[word + 2 + position / 2] |= static_cast<uint16_t>(data[position] << (8 * (position % 2)));
        }
        word += 2U + words;
    }
    m_words[word] = kCategoryEnd;
}

void CSimEtherCatSii::PutDoubleWord(uint32_t wordAddress, uint32_t value)
{
    m_words[wordAddress] = static_cast<uint16_t>(value & 0xFFFF);
    m_words[wordAddress + 1] = static_cast<uint16_t>(value >> 16);
}

uint16_t CSimEtherCatSii::GetWord(uint32_t wordAddress) const
{
    return wordAddress < m_words.size() ? m_words[wordAddress] : 0;
}

void CSimEtherCatSii::Read(uint32_t wordAddress, uint8_t* data, uint32_t length) const
{
    for (uint32_t i = 0; i < length; ++i)
    {
        // The low byte of a word comes first, so 4 bytes from word 0x08 give the vendor id in
        // little-endian order.
        const uint16_t word = GetWord(wordAddress + i / 2);
        data[i] = static_cast<uint8_t>(i % 2 == 0 ? word & 0xFF : word >> 8);
    }
}

CSimEtherCatSii::SMailbox CSimEtherCatSii::GetMailbox(uint32_t firstWord, bool send) const
{
    const uint32_t word = firstWord + (send ? 2 : 0);
    return {GetWord(word), GetWord(word + 1)};
}
