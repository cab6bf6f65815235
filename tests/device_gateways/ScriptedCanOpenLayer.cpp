/*
 * Stands in for the layer below a CANopen gateway. ExecuteCommand takes a command's id, copies its
 * inputs into an SCanOpenSent by that id's parameter layout, fills the return parameters from an
 * SCanOpenAnswer and appends the record to m_sent. Tests queue answers in m_answers before driving
 * the gateway, then look through m_sent or SentOf. The settings methods and ExecuteCommand share
 * m_timeout, so a time-out set between two commands shows up in the second record.
 */
#include "tests/device_gateways/ScriptedCanOpenLayer.h"

#include "core/command/CommandRoot.h"
#include "protocol/Command_PS_CANopen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using C = CCommand_PS_CANopen;

// The value starts at zero and the call's result is dropped, so an input that GetParameterData
// leaves untouched reads as 0. The size of TValue is the byte count asked for.
template <class TValue> TValue In(const CCommandRoot& command, int index)
{
    TValue value{};
    command.GetParameterData(index, &value, sizeof(value));
    return value;
}

// Flags travel as 32-bit numbers of which only bit 0 counts: 3 reads as true, 2 as false.
bool InBool(const CCommandRoot& command, int index)
{
    return (In<uint32_t>(command, index) & 1) != 0;
}

CanBytes InBytes(const CCommandRoot& command, int index)
{
    CanBytes bytes(command.GetParameterLength(index));
    if (!bytes.empty())
    {
        command.GetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class TValue> void Out(CCommandRoot& command, int index, TValue value)
{
    command.SetReturnParameterData(index, &value, sizeof(value));
}

void OutBool(CCommandRoot& command, int index, bool value)
{
    Out<uint32_t>(command, index, value ? 1 : 0);
}

// Takes its own copy of the bytes, so fitting them to the size leaves the caller's answer alone.
// Two bytes with size 4 gain two zeros; nine bytes with size 8 lose the last one.
void OutBytes(CCommandRoot& command, int index, CanBytes bytes, size_t size)
{
    bytes.resize(size, 0);
    command.SetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The commands that wait for an answer.
bool IsAnswered(uint32_t id)
{
    // Only these ids use up an entry of m_answers. An abort, an NMT service or a sent frame leaves
    // the queue as it is, so a script holds no entry for them.
    return id == C::kInitiateSdoDownload || id == C::kDownloadSdoSegment || id == C::kInitiateSdoUpload ||
           id == C::kUploadSdoSegment || id == C::kNetworkIndication || id == C::kRequestCanFrame ||
           id == C::kReadCanFrame || id == C::kReadLssFrame;
}
}

CScriptedCanOpenLayer::CScriptedCanOpenLayer()
    : CProtocolStackManager(0x5C0)
{
}

bool CScriptedCanOpenLayer::GetProtocolStackSettings(uint32_t handle, uint32_t* baudrate, uint32_t* timeout,
                                                     CErrorInfo*)
{
    EXPECT_EQ(handle, kPsHandle);
    *baudrate = kBaudrate;
    *timeout = m_timeout;
    return true;
}

bool CScriptedCanOpenLayer::SetProtocolStackSettings(uint32_t handle, uint32_t baudrate, uint32_t timeout, bool,
                                                     CErrorInfo*)
{
    EXPECT_EQ(handle, kPsHandle);
    EXPECT_EQ(baudrate, kBaudrate);
    // The time-out is kept for the commands that follow, while the baud rate is only checked,
    // because GetProtocolStackSettings reports the constant kBaudrate.
    m_timeout = timeout;
    return true;
}

std::vector<SCanOpenSent> CScriptedCanOpenLayer::SentOf(uint32_t commandId) const
{
    std::vector<SCanOpenSent> found;
    std::copy_if(m_sent.begin(), m_sent.end(), std::back_inserter(found),
                 [commandId](const SCanOpenSent& sent) { return sent.commandId == commandId; });
    return found;
}

bool CScriptedCanOpenLayer::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    EXPECT_EQ(handle, kPsHandle);
    SCanOpenSent sent;
    sent.commandId = command->GetCommandId();
    sent.timeout = m_timeout;
    sent.lockOwner = command->GetLayerParameterStack()->GetLockOwner();
    // This default answer stands for commands that take none from the queue and for answered ones
    // once the queue is empty; its ok is true and its error code 0.
    SCanOpenAnswer answer;
    if (IsAnswered(sent.commandId) && !m_answers.empty())
    {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    // Inputs and returns are numbered separately: in kInitiateSdoDownload, input 3 is the size
    // flag while return 3 is the abort code.
    switch (sent.commandId)
    {
    case C::kInitiateSdoDownload:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.cobIdAnswer = In<uint32_t>(*command, 1);
        sent.expedited = InBool(*command, 2);
        sent.sizeIndicated = InBool(*command, 3);
        sent.nonValidNbOfBytes = In<uint8_t>(*command, 4);
        sent.index = In<uint16_t>(*command, 5);
        sent.subIndex = In<uint8_t>(*command, 6);
        sent.data = InBytes(*command, 7);
        Out(*command, 3, answer.abortCode);
        break;
    case C::kDownloadSdoSegment:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.cobIdAnswer = In<uint32_t>(*command, 1);
        sent.toggle = InBool(*command, 2);
        sent.nonValidNbOfBytes = In<uint8_t>(*command, 3);
        sent.noMoreSegments = InBool(*command, 4);
        sent.data = InBytes(*command, 5);
        // A toggle set in the script replaces the echo, so a test can provoke a mismatch: a
        // request with true and a scripted false returns false.
        OutBool(*command, 1, answer.toggle.value_or(sent.toggle));
        Out(*command, 2, answer.abortCode);
        break;
    case C::kInitiateSdoUpload:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.cobIdAnswer = In<uint32_t>(*command, 1);
        sent.index = In<uint16_t>(*command, 2);
        sent.subIndex = In<uint8_t>(*command, 3);
        OutBool(*command, 1, answer.expedited);
        OutBool(*command, 2, answer.sizeIndicated);
        Out(*command, 3, answer.nonValidNbOfBytes);
        // The data is padded to four bytes here, but nonValidNbOfBytes is passed on as scripted;
        // an answer with two valid bytes has to set it to 2 itself.
        OutBytes(*command, 6, answer.data, 4);
        Out(*command, 7, answer.abortCode);
        break;
    case C::kUploadSdoSegment:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.cobIdAnswer = In<uint32_t>(*command, 1);
        sent.toggle = InBool(*command, 2);
        OutBool(*command, 1, answer.toggle.value_or(sent.toggle));
        Out(*command, 2, answer.nonValidNbOfBytes);
        OutBool(*command, 3, answer.noMoreSegments);
        OutBytes(*command, 4, answer.data, 7);
        Out(*command, 5, answer.abortCode);
        break;
    case C::kAbortSdoTransfer:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.index = In<uint16_t>(*command, 1);
        sent.subIndex = In<uint8_t>(*command, 2);
        sent.abortCode = In<uint32_t>(*command, 3);
        break;
    case C::kNetworkIndication:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.cobIdAnswer = In<uint32_t>(*command, 1);
        sent.networkId = In<uint16_t>(*command, 2);
        sent.targetNodeId = In<uint8_t>(*command, 3);
        Out(*command, 3, answer.abortCode);
        break;
    case C::kSendNmtService:
        sent.commandSpecifier = In<uint8_t>(*command, 0);
        sent.nodeId = In<uint8_t>(*command, 1);
        break;
    case C::kSendCanFrame:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        sent.data = InBytes(*command, 2);
        break;
    case C::kRequestCanFrame:
    case C::kReadCanFrame:
        sent.cobIdRequest = In<uint32_t>(*command, 0);
        // The length asked for in input 1 decides the size of the return: a request for 8 bytes
        // with 3 scripted gives those 3 and five zeros.
        OutBytes(*command, 0, answer.data, In<uint8_t>(*command, 1));
        break;
    case C::kSendLssFrame:
        sent.data = InBytes(*command, 0);
        break;
    case C::kReadLssFrame:
        OutBytes(*command, 0, answer.data, 8);
        break;
    default:
        // Marks the test as failed but doesn't stop it; the command is still recorded and gets a
        // result.
        ADD_FAILURE() << "unexpected command " << sent.commandId;
    }
    m_sent.push_back(sent);
    CErrorInfo errorInfo;
    // The ok flag and the error code are independent. A failure with code 0 passes no error info,
    // which differs from a failure that carries a code.
    if (answer.errorCode != 0)
    {
        errorInfo.SetError(answer.errorCode);
    }
    command->SetResult(answer.ok, answer.errorCode != 0 ? &errorInfo : nullptr);
    return answer.ok;
}
