// The scripted device command set layer of the family tests whose device keeps one object
// dictionary: objects by index and subindex in memory with scripted refusals, and the expedited
// reads and writes answered from them. Each family's layer derives from it with its own handle
// and command ids and answers its commands from the dictionary.
#pragma once

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/ScriptedDcsHandle.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class CScriptedDcs : public CScriptedDcsHandle
{
public:
    // The code a family layer answers for an object its dictionary does not hold.
    static constexpr uint32_t kNoObject = 0x06020000;

    struct SObject
    {
        std::vector<uint8_t> value;
        // The code an expedited read answers (0: none).
        uint32_t readError = 0;
        uint32_t writeError = 0;
        // Values a write refuses with writeError (none listed: every value when writeError is set).
        std::vector<uint32_t> refusedValues;
        // Errors of one way to the object only: the segment commands, or the serial object ones.
        uint32_t segmentWayError = 0;
        uint32_t objectWayError = 0;
    };

    void SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value);
    template <class TValue>
    void SetValue(uint16_t index, uint8_t subIndex, TValue value)
    {
        std::vector<uint8_t> bytes(sizeof(TValue));
        for (size_t position = 0; position < sizeof(TValue); ++position)
        {
            bytes[position] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * position));
        }
        SetObject(index, subIndex, bytes);
    }
    SObject& Object(uint16_t index, uint8_t subIndex);
    bool HasObject(uint16_t index, uint8_t subIndex) const;
    // The object's first bytes little-endian (0 when there is none), and all its bytes.
    uint32_t ValueOf(uint16_t index, uint8_t subIndex) const;
    std::vector<uint8_t> BytesOf(uint16_t index, uint8_t subIndex) const;

protected:
    using CScriptedDcsHandle::CScriptedDcsHandle;

    // The code an expedited read of the object fails with (0: it is read).
    uint32_t ReadRefusal(uint16_t index, uint8_t subIndex) const;
    // The code a write of the data to the object fails with (0: it is written).
    uint32_t WriteRefusal(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data) const;
    // Keeps the value; a controlword lets the statusword follow it.
    void Store(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value);
    // Answers an expedited read with the object's bytes in return 1, or with its refusal. An
    // object longer than maxSize is cut to it, or refused with tooLongError where that is set.
    bool AnswerExpeditedRead(CCommandRoot& command, uint16_t index, uint8_t subIndex, size_t maxSize,
                             uint32_t tooLongError = 0) const;
    // Keeps the data of an expedited write when the object takes it; answers the refusal (0: kept).
    uint32_t TakeExpeditedWrite(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data);

    // The one segmented transfer the layer keeps: the object, the size announced, its bytes and
    // how far it got (the bytes moved by a read, the bytes the device claims to have taken by a write).
    struct STransfer
    {
        uint32_t key = 0;
        uint32_t position = 0;
        uint32_t size = 0;
        std::vector<uint8_t> data;
        bool open = false;
    };
    // Opens a read of all the object's bytes from the first one (false: there is no such object).
    bool OpenReadTransfer(uint16_t index, uint8_t subIndex);
    // Opens a write of size bytes to the object (false: there is no such object).
    bool OpenWriteTransfer(uint16_t index, uint8_t subIndex, uint32_t size);
    // The next bytes of the read, at most the given count; the position moves past them.
    std::vector<uint8_t> NextReadSegment(uint32_t most);
    // Keeps the first accepted bytes of a written segment and counts accepted as taken.
    void AppendWriteSegment(const std::vector<uint8_t>& data, uint32_t accepted);
    // Gives the object the bytes written so far.
    void KeepWrittenBytes();
    // Ends the write: the object takes the bytes when they make the announced size; otherwise
    // the answer is the length mismatch code 0x06070010 (0: taken).
    uint32_t CloseWriteTransfer();
    // The first scripted count, taken from the queue, or offered when none is left.
    static uint32_t TakeCount(std::deque<uint32_t>& counts, uint32_t offered);

    std::map<uint32_t, SObject> m_objects;
    STransfer m_transfer;
};
