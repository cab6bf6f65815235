// An in-memory device behind a communication model, for the engine's tests without a simulator:
// objects by index and subindex, objects that refuse reads or writes (all of them or reads of
// more than a number of bytes) with a code, the answers of the device commands, the versions and
// the handle's "NodeId". Commands of other ids fail with 0x10000010.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorInfo.h"
#include "kmx/VirtualDeviceCommunicationModelBase.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

// Tests set the state through the setters and public members, and ExecuteCommand answers from it.
// Every answer goes through Succeed or Fail, which keep the command's result and the return value
// in step.
class CObjectDeviceModel : public CVirtualDeviceCommunicationModelBase
{
public:
    // Answers a read of an object that does not exist, a read over its limit and a refused write
    // alike, so a test cannot tell these cases apart by the code.
    static constexpr uint32_t kRefusedCode = 0x06010000;
    static constexpr uint32_t kNotSupportedCode = 0x10000010;

    // The subindex fills the low 8 bits and the index the bits above, so no two objects share a
    // key: 0x30A1 sub 2 becomes 0x30A102.
    static uint32_t Key(uint16_t index, uint8_t subIndex) { return uint32_t{index} << 8 | subIndex; }

    // Creates the object or replaces its value. The number of bytes becomes the object's size,
    // which caps what a read returns.
    void SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> bytes)
    {
        m_objects[Key(index, subIndex)] = std::move(bytes);
    }
    // Null for an object neither set nor written. Otherwise the pointer leads into the map, whose
    // nodes stay in place, so it also shows the value of later writes.
    const std::vector<uint8_t>* FindObject(uint16_t index, uint8_t subIndex) const
    {
        const auto found = m_objects.find(Key(index, subIndex));
        return found != m_objects.end() ? &found->second : nullptr;
    }
    // Reads of the object asking for more than that many bytes fail.
    void LimitReads(uint16_t index, uint8_t subIndex, uint32_t largest) { m_readLimits[Key(index, subIndex)] = largest; }
    // Refuses writes only; reads go on returning the value that SetObject stored.
    void RefuseWrites(uint16_t index, uint8_t subIndex) { m_refusedWrites[Key(index, subIndex)] = kRefusedCode; }
    // The device command of the id fails with the code.
    void FailCommand(uint32_t id, uint32_t code) { m_failingCommands[id] = code; }

    // EqualVersionsConvertNothing in the converter tests counts on the software version 0x0170
    // standing here by default.
    uint16_t m_versions[4] = {0x0170, 0x0402, 0x0001, 0x0000}; // software, hardware, application, version
    uint8_t m_nodeId = 1;
    // The handle a search finds the device on (0: it finds none); the device answers only there
    // once a search has been made.
    uint32_t m_foundHandle = 0;
    // More than a counter: once it is above 0, ExecuteCommand checks the handle.
    int m_searches = 0;
    int32_t m_deviceState = 0;
    CStdStr m_deviceName = "KORA4";
    CStdStr m_stackName = "ZELTO SERIAL V2";

    // The checks run in a fixed order: handle, then the codes set by FailCommand, then the command
    // itself. The first that fails decides the error code.
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t) override
    {
        const uint32_t id = command->GetCommandId();
        // Before the first search any handle is accepted, so a test may set one directly on its
        // wrapper, such as 0x40001.
        if (m_searches > 0 && handle != m_foundHandle)
        {
            return Fail(*command, 0x10000003);
        }
        // Looked up ahead of the switch, so a set code wins over the normal answer and also over
        // kNotSupportedCode.
        const auto failing = m_failingCommands.find(id);
        if (failing != m_failingCommands.end())
        {
            return Fail(*command, failing->second);
        }
        uint16_t index = 0;
        uint8_t subIndex = 0;
        command->GetParameterData(0, &index, sizeof(index));
        command->GetParameterData(1, &subIndex, sizeof(subIndex));
        const uint32_t key = Key(index, subIndex);
        switch (id)
        {
        case KmxCommandId::CanOpen::kGetObject:
        case KmxCommandId::Parameter::kGetObject:
        {
            uint32_t size = 0;
            command->GetParameterData(2, &size, sizeof(size));
            const auto object = m_objects.find(key);
            const auto limit = m_readLimits.find(key);
            // The limit is compared with the size asked for, not with the object's own: with a
            // limit of 4, asking for 8 bytes of a 2-byte object fails.
            if (object == m_objects.end() || (limit != m_readLimits.end() && size > limit->second))
            {
                return Fail(*command, kRefusedCode);
            }
            // Asking for 4 bytes of a 2-byte object succeeds with 2 bytes, and the second return
            // value tells the caller that count.
            const uint32_t count = std::min<uint32_t>(size, static_cast<uint32_t>(object->second.size()));
            command->SetReturnParameterData(0, object->second.data(), count);
            command->SetReturnParameterData(1, &count, sizeof(count));
            return Succeed(*command);
        }
        case KmxCommandId::CanOpen::kSetObject:
        case KmxCommandId::Parameter::kSetObject:
        {
            // Checked before anything is stored, so a refused write leaves the old value in place.
            if (m_refusedWrites.count(key) != 0)
            {
                return Fail(*command, kRefusedCode);
            }
            const auto bytes = command->GetParameterBytes(2);
            // Writing an unknown object creates it, and the object takes on the size of the
            // written data.
            m_objects[key].assign(bytes.begin(), bytes.end());
            const auto count = static_cast<uint32_t>(bytes.size());
            command->SetReturnParameterData(0, &count, sizeof(count));
            return Succeed(*command);
        }
        case KmxCommandId::Device::kGetVersion:
            // The return values come hardware version first.
            for (int position = 0; position < 4; ++position)
            {
                // Swaps the first two: position 0 returns m_versions[1] (0x0402 by default),
                // position 1 returns m_versions[0] (0x0170), and positions 2 and 3 map to
                // themselves.
                const int version = position == 0 ? 1 : position == 1 ? 0 : position;
                command->SetReturnParameterData(position, &m_versions[version], 2);
            }
            return Succeed(*command);
        case KmxCommandId::StateMachine::kGetDeviceState:
            command->SetReturnParameterData(0, &m_deviceState, sizeof(m_deviceState));
            return Succeed(*command);
        case KmxCommandId::Parameter::kStore:
        case KmxCommandId::Parameter::kRestore:
        case KmxCommandId::ErrorHandling::kResetDevice:
        case KmxCommandId::ErrorHandling::kClearDeviceErrors:
        case KmxCommandId::ErrorHandling::kGotoSafeState:
        case KmxCommandId::StateMachine::kSetDeviceState:
            // These commands are accepted without effect: a set state does not change
            // m_deviceState, and a restore leaves the objects as they are.
            return Succeed(*command);
        default:
            return Fail(*command, kNotSupportedCode);
        }
    }
    bool GetLayerParameter(int layer, uint32_t, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo*) override
    {
        // The size must be exactly 1 because one byte is written to the buffer. For any other
        // request the buffer stays untouched.
        if (layer != 3 || name != "NodeId" || size != 1)
        {
            return false;
        }
        *static_cast<uint8_t*>(buffer) = m_nodeId;
        return true;
    }
    bool GetDeviceName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = m_deviceName;
        return true;
    }
    bool GetProtocolStackName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = m_stackName;
        return true;
    }
    bool GetVirtualDeviceName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = "DRIVE 3";
        return true;
    }
    bool SearchDevice(uint32_t* handle, const CLayerParameterStack*, const CStdStr&, const CStdStr&, const CStdStr&,
                      const CStdStr&, int) override
    {
        // Counted even when nothing is found. After a failed search m_foundHandle is still 0, so
        // commands on any other handle fail with 0x10000003.
        ++m_searches;
        if (m_foundHandle != 0)
        {
            *handle = m_foundHandle;
        }
        return m_foundHandle != 0;
    }
    bool GetErrorText(uint32_t code, CStdStr* text) override
    {
        // Gives predictable texts for report checks: 0x06010000 becomes "error 0x06010000".
        text->Format("error 0x%08X", code);
        return true;
    }

private:
    static bool Succeed(CCommandRoot& command)
    {
        command.SetResult(1, nullptr);
        return true;
    }
    static bool Fail(CCommandRoot& command, uint32_t code)
    {
        CErrorInfo error;
        error.SetError(code);
        command.SetResult(0, &error);
        return false;
    }

    // The first three maps are keyed by Key(index, subIndex), the last by command id.
    std::map<uint32_t, std::vector<uint8_t>> m_objects;
    std::map<uint32_t, uint32_t> m_readLimits;
    std::map<uint32_t, uint32_t> m_refusedWrites;
    std::map<uint32_t, uint32_t> m_failingCommands;
};
