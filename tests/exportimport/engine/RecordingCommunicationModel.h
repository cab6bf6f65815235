// A decorator of a communication model for the engine's tests: it hands every call the engine
// makes to the model it wraps and records each KMX command with its inputs, its layer settings,
// its lock owner, its outcome and the clock's time before and after it.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/platform/DvxClock.h"
#include "kmx/VirtualDeviceCommunicationModelBase.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One executed command as plain values, so a test can compare it after the command object is gone.
// Fields that do not apply to a command keep their zero or empty defaults.
struct SRecordedCommand
{
    uint32_t id = 0;
    // The object commands' inputs; the size is the bytes asked for or sent.
    uint16_t index = 0;
    uint8_t subIndex = 0;
    uint32_t size = 0;
    // The bytes sent by a write command; empty for the others, and what a read returned is not
    // kept here.
    std::vector<uint8_t> data;
    // The first input of any other command (waitForReboot of ResetDevice, the state of
    // SetDeviceState).
    uint32_t firstInput = 0;
    uint32_t lockOwner = 0;
    uint32_t handle = 0;
    // The layer settings by name, their bytes as a little-endian number.
    std::map<std::string, uint32_t> settings;
    bool ok = false;
    // Both times come from the engine's clock, so their difference is the time spent in the
    // wrapped model as that clock counts it.
    uint64_t startMilliseconds = 0;
    uint64_t endMilliseconds = 0;
};

// The ids of the object commands of both command sets.
inline bool IsReadCommand(uint32_t id)
{
    return id == 0x10001 || id == 0xB0001;
}
inline bool IsWriteCommand(uint32_t id)
{
    return id == 0x10002 || id == 0xB0002;
}

class CRecordingCommunicationModel : public CVirtualDeviceCommunicationModelBase
{
public:
    // Holds a reference without owning it, so the wrapped model has to outlive this object.
    explicit CRecordingCommunicationModel(CVirtualDeviceCommunicationModelBase& inner) : m_inner(inner) {}

    // The inputs are copied before the call, so the record shows what the engine handed over,
    // whatever the model does to the command. The lock is taken after the call, so it does not
    // hold up commands of other threads. Records therefore stand in the order in which commands
    // ended, not in which they began.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override
    {
        SRecordedCommand record = Describe(*command);
        record.handle = handle;
        record.startMilliseconds = CDvxClock::NowMilliseconds();
        record.ok = m_inner.ExecuteCommand(command, handle, transactionHandle);
        record.endMilliseconds = CDvxClock::NowMilliseconds();
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.push_back(record);
        return record.ok;
    }
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        return m_inner.GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
    }
    bool GetVirtualDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        return m_inner.GetVirtualDeviceName(handle, name, errorInfo);
    }
    bool GetDeviceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        return m_inner.GetDeviceName(handle, name, errorInfo);
    }
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        return m_inner.GetProtocolStackName(handle, name, errorInfo);
    }
    bool GetInterfaceName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        return m_inner.GetInterfaceName(handle, name, errorInfo);
    }
    bool GetErrorText(uint32_t errorCode, CStdStr* text) override { return m_inner.GetErrorText(errorCode, text); }
    bool SearchDevice(uint32_t* handle, const CLayerParameterStack* layerParameters, const CStdStr& text,
                      const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                      int option) override
    {
        return m_inner.SearchDevice(handle, layerParameters, text, virtualDeviceName, deviceName, stackName, option);
    }

    // Hands over the records so far and leaves the list empty, so the next call returns just what
    // came later. The swap keeps the time under the lock short.
    std::vector<SRecordedCommand> TakeCommands()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<SRecordedCommand> commands;
        commands.swap(m_commands);
        return commands;
    }

private:
    static SRecordedCommand Describe(const CCommandRoot& command)
    {
        SRecordedCommand record;
        record.id = command.GetCommandId();
        if (IsReadCommand(record.id) || IsWriteCommand(record.id))
        {
            command.GetParameterData(0, &record.index, sizeof(record.index));
            command.GetParameterData(1, &record.subIndex, sizeof(record.subIndex));
            // A read has the inputs index, subindex and size, so its size is input 2. A write has
            // its data at 2 and the size after it at 3.
            const int sizeInput = IsReadCommand(record.id) ? 2 : 3;
            command.GetParameterData(sizeInput, &record.size, sizeof(record.size));
            if (IsWriteCommand(record.id))
            {
                const auto bytes = command.GetParameterBytes(2);
                record.data.assign(bytes.begin(), bytes.end());
            }
        }
        else if (command.GetParameterCount() > 0)
        {
            const auto bytes = command.GetParameterBytes(0);
            // Goes from the last byte to the first, so the first byte ends up lowest: the bytes 10
            // 27 (hex) give 0x2710. Of an input longer than four bytes the first four remain,
            // because the later ones are shifted out.
            for (size_t i = bytes.size(); i > 0; --i)
            {
                record.firstInput = (record.firstInput << 8) | bytes[i - 1];
            }
        }
        const CLayerParameterStack* stack = command.GetLayerParameterStack();
        record.lockOwner = stack->GetLockOwner();
        for (size_t position = 0; position < stack->GetSetCount(); ++position)
        {
            const CLayerParameterSet* set = stack->GetSet(position);
            for (size_t entry = 0; entry < set->GetEntryCount(); ++entry)
            {
                const CParameterSetEntry* setting = set->GetEntry(entry);
                uint32_t value = 0;
                const auto& bytes = setting->GetValue();
                // Starts at the fourth byte at most, so a longer value is cut to its lowest four
                // bytes.
                for (size_t i = std::min<size_t>(bytes.size(), 4); i > 0; --i)
                {
                    value = (value << 8) | bytes[i - 1];
                }
                // The key is the name without its layer: if two sets hold a setting of the same
                // name, the later set's value replaces the earlier one.
                record.settings[setting->GetName()] = value;
            }
        }
        return record;
    }

    CVirtualDeviceCommunicationModelBase& m_inner;
    // Guards the list of records, which the executing thread fills and a test empties.
    std::mutex m_lock;
    std::vector<SRecordedCommand> m_commands;
};
