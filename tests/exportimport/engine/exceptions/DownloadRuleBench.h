// A bench for the download rules: an in-memory device with preset values that can refuse single
// values, the recorder of the commands the rule sends, a wrapper, a report, a job whose progress
// values the bench turns back into the rule's positions, and the entries the file offers, which
// the bench owns.
#pragma once

#include "core/command/KmxCommandIds.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ProgressRecorder.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

namespace rulebench
{
// One write the device was sent: its object, value (little-endian, at most 4 bytes), size and
// outcome. A GotoSafeState is listed as object 0 sub 0 of size 0.
struct SWrite
{
    SWrite(uint16_t index_, uint8_t subIndex_, uint32_t value_, uint32_t size_ = 4, bool ok_ = true)
        : index(index_), subIndex(subIndex_), value(value_), size(size_), ok(ok_)
    {
    }
    uint16_t index;
    uint8_t subIndex;
    uint32_t value;
    uint32_t size;
    bool ok;

    bool operator==(const SWrite& other) const
    {
        return std::tie(index, subIndex, value, size, ok) ==
               std::tie(other.index, other.subIndex, other.value, other.size, other.ok);
    }
};

inline std::ostream& operator<<(std::ostream& stream, const SWrite& write)
{
    return stream << std::hex << "0x" << write.index << " sub " << int{write.subIndex} << " = 0x" << write.value
                  << std::dec << " (" << write.size << " bytes" << (write.ok ? "" : ", refused") << ")";
}

// A device that refuses the writes of single values, and answers the rest as the object model.
class CValueRefusingModel : public CObjectDeviceModel
{
public:
    void RefuseValue(uint16_t index, uint8_t subIndex, std::vector<uint8_t> bytes)
    {
        m_refusedValues.insert({Key(index, subIndex), std::move(bytes)});
    }

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transaction) override
    {
        const uint32_t id = command->GetCommandId();
        if (id == KmxCommandId::CanOpen::kSetObject || id == KmxCommandId::Parameter::kSetObject)
        {
            uint16_t index = 0;
            uint8_t subIndex = 0;
            command->GetParameterData(0, &index, sizeof(index));
            command->GetParameterData(1, &subIndex, sizeof(subIndex));
            const auto bytes = command->GetParameterBytes(2);
            if (m_refusedValues.count({Key(index, subIndex), std::vector<uint8_t>(bytes.begin(), bytes.end())}) != 0)
            {
                CErrorInfo error;
                error.SetError(kRefusedCode);
                command->SetResult(0, &error);
                return false;
            }
        }
        return CObjectDeviceModel::ExecuteCommand(command, handle, transaction);
    }

private:
    std::set<std::pair<uint32_t, std::vector<uint8_t>>> m_refusedValues;
};

class CDownloadRuleBench
{
public:
    // A total below 1000 whose per mille is exact in double: each position has a value of its own.
    static constexpr unsigned kProgressTotal = 512;

    CDownloadRuleBench()
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_job.SetCallback(&m_progress);
        m_job.AddProgressTotal(kProgressTotal);
    }

    void Attach(CParameterException& rule)
    {
        rule.SetCommunication(&m_wrapper);
        rule.SetReportHandling(&m_report);
    }

    // A file entry the bench keeps.
    CObjectEntry* Entry(uint16_t index, uint8_t subIndex, int dataType, std::vector<uint8_t> value)
    {
        m_entries.push_back(MakeObjectEntry(index, subIndex, dataType, std::move(value)));
        return m_entries.back().get();
    }
    // A file entry offered to the rule; whether it claimed it.
    bool Offer(CParameterException& rule, uint16_t index, uint8_t subIndex, int dataType, std::vector<uint8_t> value)
    {
        return rule.CollectObject(Entry(index, subIndex, dataType, std::move(value))) != 0;
    }
    // A 4-byte entry of that value.
    bool OfferWord(CParameterException& rule, uint16_t index, uint8_t subIndex, uint32_t value)
    {
        return Offer(rule, index, subIndex, DataTypeUInt32, LittleEndian(value, 4));
    }

    int RunRule(CParameterException& rule, uint32_t& position) { return rule.Execute(&m_job, position, m_runFlag); }

    // The positions the rule reported progress with, in order.
    std::vector<unsigned> Positions() const
    {
        std::vector<unsigned> positions;
        for (unsigned perMille : m_progress.m_perMille)
        {
            positions.push_back((perMille * kProgressTotal + 999) / 1000);
        }
        return positions;
    }

    // The writes since the last call, in order; the reads go to m_reads.
    std::vector<SWrite> TakeWrites()
    {
        std::vector<SWrite> writes;
        m_reads.clear();
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (IsReadCommand(command.id))
            {
                m_reads.emplace_back(command.index, command.subIndex);
            }
            else if (command.id == KmxCommandId::ErrorHandling::kGotoSafeState)
            {
                writes.emplace_back(0, 0, 0, 0, command.ok);
            }
            else if (IsWriteCommand(command.id))
            {
                uint32_t value = 0;
                for (size_t i = std::min<size_t>(command.data.size(), 4); i > 0; --i)
                {
                    value = value << 8 | command.data[i - 1];
                }
                writes.emplace_back(command.index, command.subIndex, value, static_cast<uint32_t>(command.data.size()),
                                    command.ok);
            }
        }
        return writes;
    }

    // The report's object errors as (index, sub-index, code).
    std::vector<std::tuple<uint16_t, uint8_t, uint32_t>> ObjectErrors() const
    {
        std::vector<std::tuple<uint16_t, uint8_t, uint32_t>> errors;
        for (const auto& network : m_report.GetNetworks())
        {
            for (const auto& error : network->GetObjectErrors())
            {
                EXPECT_EQ(error->kind, 1);
                errors.emplace_back(error->index, error->subIndex, error->errorCode);
            }
        }
        return errors;
    }

    CValueRefusingModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CParameterProcessBase m_job;
    CProgressRecorder m_progress;
    std::atomic<int> m_runFlag{1};
    std::vector<std::unique_ptr<CObjectEntry>> m_entries;
    // The objects read by the commands that the last TakeWrites took.
    std::vector<std::pair<uint16_t, uint8_t>> m_reads;
};

// What TakeWrites lists for a GotoSafeState.
inline const SWrite kSafeState{0, 0, 0, 0};
} // namespace rulebench
