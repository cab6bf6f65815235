// The fixture of the download rules' tests: a CANopen parameter device holding the rules a test
// gives it, its wrapper on an in-memory device behind a recording model, a report and a job whose
// progress is recorded. A download runs the device's real walk over the entries (in the order
// given), so that the plain writes, the rules' claims and their writes meet as in a download.
#pragma once

#include "core/od/ObjectDictionary.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ProgressRecorder.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace ruletest
{
// The in-memory device with a hook after every object write, which may drop the run flag or
// change the device's answers, and with the names of its connection (which may be unknown).
class CHookedDeviceModel : public CObjectDeviceModel
{
public:
    bool GetProtocolStackName(uint32_t handle, CStdStr* name, CErrorInfo* errorInfo) override
    {
        return m_namesKnown && CObjectDeviceModel::GetProtocolStackName(handle, name, errorInfo);
    }
    bool GetInterfaceName(uint32_t, CStdStr* name, CErrorInfo*) override
    {
        *name = m_interfaceName;
        return m_namesKnown;
    }
    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transaction) override
    {
        const bool ok = CObjectDeviceModel::ExecuteCommand(command, handle, transaction);
        if (m_onWrite && IsWriteCommand(command->GetCommandId()))
        {
            uint16_t index = 0;
            uint8_t subIndex = 0;
            command->GetParameterData(0, &index, sizeof(index));
            command->GetParameterData(1, &subIndex, sizeof(subIndex));
            m_onWrite(index, subIndex);
        }
        return ok;
    }
    std::function<void(uint16_t, uint8_t)> m_onWrite;
    CStdStr m_interfaceName = "USB";
    bool m_namesKnown = true;
};

class CRuleDevice : public CCANopenParameterDevice
{
public:
    using CParameterDevice::AddParameterException;
};

// One write the device saw.
struct SWrite
{
    uint16_t index;
    uint8_t subIndex;
    std::vector<uint8_t> data;

    bool operator==(const SWrite& other) const
    {
        return index == other.index && subIndex == other.subIndex && data == other.data;
    }
};

inline std::ostream& operator<<(std::ostream& stream, const SWrite& write)
{
    stream << std::hex << "0x" << write.index << " sub " << int{write.subIndex} << " =";
    for (uint8_t byte : write.data)
    {
        stream << " " << int{byte};
    }
    return stream << std::dec;
}

// A little-endian write of a value of that many bytes.
inline SWrite Write(uint16_t index, uint8_t subIndex, uint64_t value, size_t size)
{
    return {index, subIndex, LittleEndian(value, size)};
}

class RuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
        m_device.SetReportHandling(&m_report);
        m_job.SetCallback(&m_progress);
    }

    // A rule made with the arguments, appended to the device's list.
    template <class TRule, class... TArguments>
    TRule& AddRule(TArguments&&... arguments)
    {
        auto rule = std::make_unique<TRule>(std::forward<TArguments>(arguments)...);
        TRule& added = *rule;
        m_device.AddParameterException(std::move(rule));
        return added;
    }

    // The device's download of copies of the entries, in this order.
    int Download(std::initializer_list<const CObjectEntry*> entries)
    {
        m_dictionary.Clear();
        FillDictionary(m_dictionary, entries);
        return m_device.WriteObjectDictionary(&m_job, &m_dictionary, m_runFlag);
    }

    // The object writes since the last call, in their order.
    std::vector<SWrite> TakeWrites()
    {
        std::vector<SWrite> writes;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                writes.push_back({command.index, command.subIndex, command.data});
            }
        }
        return writes;
    }

    // The objects (index, subindex) of the report's object errors, in the report's order.
    std::vector<std::pair<uint16_t, uint8_t>> ErrorObjects() const
    {
        std::vector<std::pair<uint16_t, uint8_t>> objects;
        for (const auto& network : m_report.GetNetworks())
        {
            for (const auto& error : network->GetObjectErrors())
            {
                objects.emplace_back(error->index, error->subIndex);
            }
        }
        return objects;
    }
    const CParameterExportImportObjectError* FirstError() const
    {
        for (const auto& network : m_report.GetNetworks())
        {
            if (!network->GetObjectErrors().empty())
            {
                return network->GetObjectErrors().front().get();
            }
        }
        return nullptr;
    }

    CHookedDeviceModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CRuleDevice m_device;
    CParameterProcessBase m_job;
    CProgressRecorder m_progress;
    std::atomic<int> m_runFlag{1};
    CObjectDictionary m_dictionary;
};
} // namespace ruletest
