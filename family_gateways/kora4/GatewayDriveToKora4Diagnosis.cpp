// The helpers of the Kora4 drive gateway's device-error and identification services: clearing
// the error history and a fault; reading the diagnosis history and discarding pending LSS answers
// are the shared handlers'.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/error/ErrorCodes.h"
#include "core/od/CiA402Objects.h"
#include "device/DeviceCommandSetManager.h"
#include "family_gateways/kora4/Kora4Objects.h"

namespace
{
using CiA402Object::kControlword;
using CiA402Controlword::kDisableVoltage;
using CiA402Controlword::kFaultReset;
using Kora4Object::kErrorHistoryKind;
using CanOpenObject::kErrorField;
using CanOpenObject::kDiagnosisHistory;
// Subindex of kDiagnosisHistory to which ClearErrorHistoryAndFault writes 0.
constexpr uint8_t kNewestAcknowledgedMessage = 3;
}

// Clears the history in the way the device's history kind asks for, then resets the fault if there
// was one. Returns true without a reset when the device was not in fault.
bool CGatewayDriveToKora4::ClearErrorHistoryAndFault(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                     uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    if (dcsManager == nullptr || errorInfo == nullptr)
    {
        return false;
    }
    uint8_t state = 0;
    // The state is read before anything is cleared, so the decision about the reset rests on the
    // state at entry. Without a known state nothing is written.
    if (!ReadDeviceState(dcsManager, dcsHandle, transactionHandle, &state, errorInfo))
    {
        return false;
    }
    // A device without the history kind keeps its history; its fault is still reset.
    uint8_t historyKind = 0;
    if (ReadObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorHistoryKind, 0, &historyKind, errorInfo))
    {
        // Starts as success, so a history kind other than 1 or 2 writes nothing and the method
        // goes on to the fault.
        int cleared = 1;
        if (historyKind == 2)
        {
            cleared = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kDiagnosisHistory,
                                       kNewestAcknowledgedMessage, 0, errorInfo);
        }
        else if (historyKind == 1)
        {
            // CiA 301 defines a 0 written to subindex 0 of the error field as the command that
            // empties the list.
            cleared = WriteObjectUInt8(dcsManager, dcsHandle, transactionHandle, kErrorField, 0, 0, errorInfo);
        }
        if (!cleared)
        {
            // A failed clear ends the method before the reset, so the fault remains.
            return false;
        }
    }
    // The mask drops bits 4, 5 and 7, which do not identify the fault state: 0x08 and 0x18 both
    // give 0x08.
    if ((state & 0x4F) != kStateFault)
    {
        return true;
    }
    // In CiA 402 a fault is reset by the rising edge of the reset bit. The first write makes sure
    // the bit is low, so that the second one produces the edge.
    return WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kDisableVoltage,
                             errorInfo) &&
           WriteObjectUInt16(dcsManager, dcsHandle, transactionHandle, kControlword, 0, kFaultReset,
                             errorInfo);
}


// Passes the result and the error info of the shared handler on unchanged.
bool CGatewayDriveToKora4::ReadDiagnosisHistory(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return m_sharedHandlers.ReadDiagnosisHistory(dcsManager, dcsHandle, transactionHandle, errorInfo);
}

bool CGatewayDriveToKora4::FlushLssFrames(CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                          uintptr_t transactionHandle, CErrorInfo* errorInfo)
{
    return m_sharedHandlers.FlushLssFrames(dcsManager, dcsHandle, transactionHandle, errorInfo);
}
