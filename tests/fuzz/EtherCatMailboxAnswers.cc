// Fuzz target: the EtherCAT mailbox answers, read by the Kora4, Kora3 and Soriv gateways through
// their SDO engine, mailbox telegrams and datagram gateway from an honest scripted slave whose
// frames and answers the input damages: frames lost, counted but unserved or back without the
// slave's count, reads of the full read mailbox refused, answers of another mailbox type, of a
// length beyond the mailbox or too short for any SDO part, of another CoE service or SDO service,
// of the other toggle, naming another object, and answers left from earlier requests. The reads:
// of up to 4 bytes, in segments, and the initiate of a small object, which the slave answers in
// the expedited form. The damages are those a master can see; beside no crash, a read that
// succeeds returns the object's own bytes from its start, no more than the object holds.
#include "core/platform/DvxClock.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 29 + seed);
    }
    return bytes;
}

void DamageFrame(Bytes& frame, uint8_t damage)
{
    // The working counter of the first datagram back to 0: the slave took it, the master
    // cannot tell.
    if (damage == 1 && frame.size() >= 12)
    {
        const size_t n = (frame[6] | (frame[7] & 0x07) << 8);
        if (10 + n + 2 <= frame.size())
        {
            frame[10 + n] = 0;
            frame[11 + n] = 0;
        }
    }
}

// Makes the answer one that is none, by a part a master can judge; its bytes behind the SDO
// command byte (a segment's data) or behind the object (the value, an initiate's data) then are
// some other mailbox's, not the object's.
void DamageAnswer(Bytes& mailbox, uint8_t damage, uint8_t value, uint16_t mailboxSize)
{
    const bool segment = (mailbox[8] & 0xE0) == 0 && (mailbox[7] >> 4) == 3;
    if (damage % 8 == 0 || damage % 8 == 7 || (damage % 8 == 6 && segment))
    {
        return;
    }
    for (size_t i = segment ? 9 : 12; i < mailbox.size(); ++i)
    {
        mailbox[i] ^= 0xA5;
    }
    switch (damage % 8)
    {
    case 1:
        // Another mailbox type.
        mailbox[5] = static_cast<uint8_t>((mailbox[5] & 0xF0) | ((value & 0x0F) == 3 ? 5 : value & 0x0F));
        break;
    case 2:
    {
        // A length beyond the mailbox, or shorter than any SDO part.
        const uint16_t length = (value & 1) != 0 ? static_cast<uint16_t>(mailboxSize - 5 + value) : value % 3;
        mailbox[0] = static_cast<uint8_t>(length);
        mailbox[1] = static_cast<uint8_t>(length >> 8);
        break;
    }
    case 3:
        // Another CoE service (or a CoE number).
        mailbox[7] = static_cast<uint8_t>((value >> 4) == 3 ? 0x10 | (value & 0x0F) : value);
        mailbox[6] = (value >> 4) == 3 ? static_cast<uint8_t>(1 + value % 255) : mailbox[6];
        break;
    case 4:
        // Another SDO service.
        mailbox[8] = static_cast<uint8_t>((mailbox[8] & 0x1F) | ((mailbox[8] >> 5) ^ (1 + value % 7)) << 5);
        break;
    case 5:
        // The other toggle (of an initiate: the complete access bit).
        mailbox[8] ^= 0x10;
        break;
    case 6:
        // Another object (a segment names none).
        mailbox[9 + value % 3] ^= static_cast<uint8_t>(1 + value % 255);
        break;
    default:
        break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    CFuzzInput damages(data + 2, size - 2);
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    {
        const SEtherCatFamily& family = *kEtherCatFamilies[data[0] % 3];
        CEtherCatObjectReader reader;
        reader.m_timeout = 20;
        reader.Manager().m_socket.m_clock = &clock;
        reader.Use(family);
        CEtherCatCoeSlave& slave = reader.Slave();
        // Objects for an expedited read, and for a read with segments in either mailbox.
        const Bytes small = Pattern(1 + data[1] % 4, data[1]);
        const Bytes large = Pattern(family.read.size < 0x100 ? 40 : 1030, data[1]);
        slave.m_objects[{0x2000, 1}] = small;
        slave.m_objects[{0x2001, 0}] = large;
        const Bytes tiny = Pattern(3, 0x55);
        slave.m_objects[{0x2002, 0}] = tiny;
        slave.m_damageAnswer = [&](Bytes& mailbox, int) {
            const uint8_t damage = damages.Next();
            DamageAnswer(mailbox, damage, damages.Next(), family.read.size);
        };
        slave.m_damageFrame = [&](Bytes& frame) { DamageFrame(frame, damages.Next() % 4); };
        const uint8_t setup = damages.Next();
        slave.m_refusedReads = setup & 0x03;
        if ((setup & 0x04) != 0)
        {
            // An answer of another object left in the read mailbox.
            slave.LeaveAnswer({0x4F, 0x02, 0x20, 0x00, 0x55, 0, 0, 0});
        }
        if ((setup & 0x08) != 0)
        {
            slave.m_lostFrames[1 + (setup >> 4)] = true;
        }
        if ((setup & 0x80) != 0 && (setup & 0x08) == 0)
        {
            slave.m_unserved = 1 + ((setup >> 4) & 0x03);
        }
        const auto holdsOnlyTheObject = [](const SEtherCatReadOutcome& outcome, const Bytes& object) {
            return !outcome.ok || (outcome.data.size() <= object.size() &&
                                   std::equal(outcome.data.begin(), outcome.data.end(), object.begin()));
        };
        for (int call = 0; call < 3; ++call)
        {
            const bool segmented = ((data[1] >> (2 + call)) & 1) != 0;
            // The initiate of a segmented read of a 3-byte object, with a count far above it: the
            // slave answers in the expedited form.
            const bool initiateOfSmall = segmented && ((data[1] >> (5 + call)) & 1) != 0;
            const SEtherCatReadOutcome outcome =
                initiateOfSmall ? reader.ReadSegmented(0x2002, 0xFFFFFFFF)
                : segmented     ? reader.ReadSegmented(0x2001, static_cast<uint32_t>(large.size()))
                                : reader.ReadObject(0x2000, 1, 4);
            const Bytes& object = initiateOfSmall ? tiny : segmented ? large : small;
            FuzzCheck(holdsOnlyTheObject(outcome, object), "a read holds only the object's bytes");
            FuzzCheck(reader.Released(), "every read releases its locks");
        }
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
