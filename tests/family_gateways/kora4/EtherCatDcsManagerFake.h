// A stand-in for the device command set layer of a Kora4 drive on "EtherCAT-CoE", which the
// simulator does not serve: it answers the Kora4 register and EtherCAT state-machine commands
// from a small register file with an SII EEPROM behind the ESC registers 0x0502 (control) and
// 0x0508 (data), and records what it was sent. Every other command is left unserved.
#pragma once

#include "core/command/CommandRoot.h"
#include "device/DeviceCommandSetManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class CEtherCatDcsManagerFake : public CDeviceCommandSetManager
{
public:
    static constexpr uint32_t kReadRegister = 0x70050;
    static constexpr uint32_t kWriteRegister = 0x70051;
    static constexpr uint32_t kInitEsm = 0x70060;
    static constexpr uint32_t kChangeEsmState = 0x70061;
    static constexpr uint32_t kGetEsmState = 0x70062;
    static constexpr uint16_t kSiiControl = 0x0502;
    static constexpr uint16_t kSiiData = 0x0508;

    struct SRegisterWrite
    {
        uint16_t address;
        std::vector<uint8_t> data;
    };

    // The protocol stack name the handle reports.
    CStdStr m_stackName = "EtherCAT-CoE";
    // The SII EEPROM, byte-addressed (word address x 2).
    std::vector<uint8_t> m_sii = std::vector<uint8_t>(256, 0);
    // Other registers by address; a read returns their first bytes (zeros beyond them).
    std::map<uint16_t, std::vector<uint8_t>> m_registers;
    // Registers whose reads report this byte count instead of the one asked.
    std::map<uint16_t, uint16_t> m_reportedLengths;
    // What "Get ESM State" answers; an error code fails it.
    uint16_t m_esmState = 0;
    uint32_t m_esmError = 0;

    // What arrived.
    std::vector<uint32_t> m_commandIds;
    std::vector<SRegisterWrite> m_registerWrites;
    std::vector<std::vector<uint8_t>> m_initEsmInputs;
    std::vector<uint16_t> m_requestedEsmStates;

    void SetSiiWord(uint32_t wordAddress, uint16_t value)
    {
        std::memcpy(&m_sii.at(wordAddress * 2), &value, sizeof(value));
    }

    bool GetProtocolStackName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = m_stackName;
        return true;
    }

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        m_commandIds.push_back(command->GetCommandId());
        switch (command->GetCommandId())
        {
        case kReadRegister:
            return ReadRegister(*command);
        case kWriteRegister:
            return WriteRegister(*command);
        case kInitEsm:
            m_initEsmInputs.clear();
            for (int index = 0; index < 10; ++index)
            {
                std::vector<uint8_t> value(command->GetParameterLength(index));
                if (!value.empty())
                {
                    command->GetParameterData(index, value.data(), static_cast<uint32_t>(value.size()));
                }
                m_initEsmInputs.push_back(value);
            }
            command->SetResult(1, nullptr);
            return true;
        case kChangeEsmState:
            m_requestedEsmStates.push_back(Input<uint16_t>(*command, 0));
            command->SetResult(1, nullptr);
            return true;
        case kGetEsmState:
        {
            command->SetReturnParameterData(0, &m_esmState, sizeof(m_esmState));
            if (m_esmError != 0)
            {
                CErrorInfo errorInfo;
                errorInfo.SetError(m_esmError);
                command->SetResult(0, &errorInfo);
                return false;
            }
            command->SetResult(1, nullptr);
            return true;
        }
        default:
            return false;
        }
    }

    // The commands that reached the layer, without the SII register traffic.
    size_t CountCommands(uint32_t commandId) const
    {
        size_t count = 0;
        for (uint32_t id : m_commandIds)
        {
            count += id == commandId ? 1 : 0;
        }
        return count;
    }

private:
    template <class TValue>
    static TValue Input(const CCommandRoot& command, int index)
    {
        TValue value{};
        command.GetParameterData(index, &value, sizeof(value));
        return value;
    }

    bool ReadRegister(CCommandRoot& command)
    {
        const auto address = Input<uint16_t>(command, 0);
        const auto length = Input<uint16_t>(command, 1);
        std::vector<uint8_t> data(length, 0);
        if (address == kSiiData)
        {
            for (uint16_t offset = 0; offset < length && m_siiByte + offset < m_sii.size(); ++offset)
            {
                data[offset] = m_sii[m_siiByte + offset];
            }
        }
        else if (address != kSiiControl)
        {
            const std::vector<uint8_t>& value = m_registers[address];
            std::copy_n(value.begin(), std::min<size_t>(value.size(), length), data.begin());
        }
        const auto reported = m_reportedLengths.find(address);
        const uint16_t lengthRead = reported != m_reportedLengths.end() ? reported->second : length;
        command.SetReturnParameterData(1, &lengthRead, sizeof(lengthRead));
        command.SetReturnParameterData(2, data.data(), length);
        command.SetResult(1, nullptr);
        return true;
    }

    bool WriteRegister(CCommandRoot& command)
    {
        const auto address = Input<uint16_t>(command, 0);
        const auto length = Input<uint16_t>(command, 1);
        std::vector<uint8_t> data(command.GetParameterLength(2));
        if (!data.empty())
        {
            command.GetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        }
        if (address == kSiiControl)
        {
            // A read command: UInt16 control, then the UInt32 word address.
            if (data.size() == 6)
            {
                uint32_t wordAddress = 0;
                std::memcpy(&wordAddress, &data[2], sizeof(wordAddress));
                m_siiByte = static_cast<size_t>(wordAddress) * 2;
            }
        }
        else
        {
            m_registerWrites.push_back({address, data});
        }
        command.SetReturnParameterData(1, &length, sizeof(length));
        command.SetResult(1, nullptr);
        return true;
    }

    size_t m_siiByte = 0;
};
