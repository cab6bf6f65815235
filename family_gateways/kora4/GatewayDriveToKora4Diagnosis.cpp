// The helpers of the Kora4 drive gateway's device-error and identification services: clearing
// the error history and a fault, reading the diagnosis history, discarding pending LSS answers.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "core/platform/DvxClock.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4Objects.h"

#include <array>
#include <cstring>

namespace
{
using CiA402Object::kControlword;
using CiA402Controlword::kDisableVoltage;
using CiA402Controlword::kFaultReset;
using Kora4Object::kErrorHistoryKind;
using CanOpenObject::kErrorField;
using CanOpenObject::kDiagnosisHistory;
constexpr uint8_t kNewestAcknowledgedMessage = 3;
constexpr uint32_t kDiagnosisMessageSize = 16;
constexpr uint8_t kLastSubIndex = 0xFF;

constexpr uint16_t kLssFlushTimeout = 10;
constexpr int kMaxFlushedLssFrames = 128;
}

bool CGatewayDriveToKora4::ClearErrorHistoryAndFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                     uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr || errorInfo == nullptr)
    {
        return false;
    }
    uint8_t state = 0;
    if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, errorInfo))
    {
        return false;
    }
    // A device without the history kind keeps its history; its fault is still reset.
    uint8_t historyKind = 0;
    if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorHistoryKind, 0, &historyKind, errorInfo))
    {
        int cleared = 1;
        if (historyKind == 2)
        {
            cleared = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory,
                                       kNewestAcknowledgedMessage, 0, errorInfo);
        }
        else if (historyKind == 1)
        {
            cleared = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorField, 0, 0, errorInfo);
        }
        if (!cleared)
        {
            return false;
        }
    }
    if ((state & 0x4F) != kStateFault)
    {
        return true;
    }
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kDisableVoltage,
                             errorInfo) &&
           WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kFaultReset,
                             errorInfo);
}

bool CGatewayDriveToKora4::ReadDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (!m_diagnosisHistory)
    {
        return false;
    }
    std::array<uint8_t, 3> counters{};
    for (uint8_t position = 0; position < counters.size(); ++position)
    {
        if (!ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory,
                             static_cast<uint8_t>(position + 1), &counters[position], errorInfo))
        {
            return false;
        }
    }
    CDiagnosisHistory& history = *m_diagnosisHistory;
    history.Reset();
    history.m_maxMessages = counters[0];
    history.m_newestMessage = counters[1];
    history.m_newestAcknowledgedMessage = counters[2];
    // The message slots end with the last subindex, whatever maximum the device claims.
    const unsigned int endSlot = CDiagnosisHistory::kFirstMessageSubIndex + static_cast<unsigned int>(history.m_maxMessages);
    for (unsigned int slot = CDiagnosisHistory::kFirstMessageSubIndex; slot < endSlot && slot <= kLastSubIndex; ++slot)
    {
        std::array<uint8_t, kDiagnosisMessageSize> message{};
        uint32_t bytesRead = 0;
        if (!ReadObject(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory, static_cast<uint8_t>(slot),
                        message.data(), kDiagnosisMessageSize, &bytesRead, errorInfo))
        {
            return false;
        }
        if (bytesRead != kDiagnosisMessageSize)
        {
            SetGatewayError(ErrorCode::kBadDataSizeReceived, errorInfo);
        }
        SDiagnosisMessage entry;
        std::memcpy(&entry.m_value, message.data(), sizeof(entry.m_value));
        std::memcpy(&entry.m_word, message.data() + sizeof(entry.m_value), sizeof(entry.m_word));
        history.m_messages.push_back(entry);
    }
    return true;
}

bool CGatewayDriveToKora4::FlushLssFrames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (!RequireManager(dcsManager, errorInfo))
    {
        return false;
    }
    for (int frames = 0; frames < kMaxFlushedLssFrames; ++frames)
    {
        std::array<uint8_t, 8> frame{};
        if (!DcsReadLssFrame(dcsManager, dcsHandle, transactionHandle, kLssFlushTimeout, frame.data(), errorInfo))
        {
            return true;
        }
        CDvxClock::Sleep(0);
    }
    return false;
}
