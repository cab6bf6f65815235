/*
 * Stands in for the stack below the serial gateways. ExecuteCommand records each command's inputs
 * in m_sent, then takes the next entry of m_answers for the return data and the result; aborts
 * leave early with a fixed success. AbortsSent and LastRequest split the same record by IsAbort,
 * so a new abort id has to be added there. Le32 and Concat build byte sequences.
 */
#include "tests/device_gateways/ScriptedSerialLayer.h"

#include "core/command/CommandRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
bool IsAbort(uint32_t commandId)
{
    return commandId == CScriptedSerialLayer::kV2Abort || commandId == CScriptedSerialLayer::kV1Abort ||
           commandId == CScriptedSerialLayer::kInfoteamAbort;
}

Bytes Input(const CCommandRoot& command, int index)
{
    Bytes bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}
}

CScriptedSerialLayer::CScriptedSerialLayer()
{
    m_layer = Layer::Protocol;
}

bool CScriptedSerialLayer::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    EXPECT_EQ(handle, kPsHandle);
    SSent sent;
    sent.commandId = command->GetCommandId();
    sent.lockOwner = command->GetLayerParameterStack()->GetLockOwner();
    for (size_t position = 0; position < command->GetLayerParameterStack()->GetSetCount(); ++position)
    {
        sent.setLayers.push_back(command->GetLayerParameterStack()->GetSet(position)->GetLayer());
    }
    // An abort takes no answer: with one answer scripted, an abort followed by a request leaves
    // that answer to the request.
    if (IsAbort(sent.commandId))
    {
        m_sent.push_back(sent);
        command->SetResult(1, nullptr);
        return true;
    }
    // The inputs and the answer's return by the command's layout.
    int answerIndex = 2;
    // Both chunk commands share inputs 0 to 2, but the process command puts its data at input 6
    // instead of 4 and its answer at return 3 instead of 2.
    if (sent.commandId == kInfoteamProcess || sent.commandId == kInfoteamChunk)
    {
        command->GetParameterData(0, &sent.packageSize, 4);
        command->GetParameterData(1, &sent.chunkSize, 2);
        command->GetParameterData(2, &sent.lastChunkFlag, 1);
        if (sent.commandId == kInfoteamProcess)
        {
            command->GetParameterData(4, &sent.packageType, 1);
            command->GetParameterData(5, &sent.opCode, 1);
            sent.data = Input(*command, 6);
            command->GetParameterData(7, &sent.keepLock, 1);
            answerIndex = 3;
        }
        else
        {
            sent.data = Input(*command, 4);
        }
    }
    else
    {
        command->GetParameterData(0, &sent.opCode, 1);
        sent.data = Input(*command, 2);
        command->GetParameterData(4, &sent.keepLock, 1);
    }
    m_sent.push_back(sent);
    SAnswer answer;
    if (!m_answers.empty())
    {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    // This command gets no return data, yet it has already used up a script entry, whose ok and
    // error code still decide its result.
    if (sent.commandId != kV1SendFrame)
    {
        command->SetReturnParameterData(answerIndex, answer.data.data(), static_cast<uint32_t>(answer.data.size()));
    }
    CErrorInfo errorInfo;
    if (answer.errorCode != 0)
    {
        errorInfo.SetError(answer.errorCode);
    }
    command->SetResult(answer.ok, answer.errorCode != 0 ? &errorInfo : nullptr);
    return answer.ok;
}

size_t CScriptedSerialLayer::AbortsSent() const
{
    return std::count_if(m_sent.begin(), m_sent.end(), [](const SSent& sent) { return IsAbort(sent.commandId); });
}

// Searches from the back, so aborts sent after the request are skipped. The reference points into
// m_sent, and a later command can invalidate it.
const SSent& CScriptedSerialLayer::LastRequest() const
{
    const auto found =
        std::find_if(m_sent.rbegin(), m_sent.rend(), [](const SSent& sent) { return !IsAbort(sent.commandId); });
    EXPECT_NE(found, m_sent.rend());
    return *found;
}

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Joins the parts in the order given, and an empty part adds nothing: Le32(1) followed by AA gives
// 01 00 00 00 AA.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}
