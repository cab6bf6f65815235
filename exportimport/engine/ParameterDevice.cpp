/*
 * Carries out the device side of parameter transfers. Uploads and downloads share one walk
 * template that counts the matching entries, announces the total to the job and then hands the
 * entries to a visitor. In a download, rules may claim entries during the walk and write them
 * afterwards, so a download ends by executing and resetting the rules. Version conversion searches
 * the converter list recursively for chains and runs the shortest. The wrapper and report pointers
 * are shared with the rules and converters and must outlive their use here; failures clear a
 * result flag and mostly let the work go on.
 */
#include "exportimport/engine/ParameterDevice.h"

#include "core/command/CommandRoot.h"
#include "core/command/LayerParameterStack.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/platform/DvxClock.h"
#include "core/platform/MessageService.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverter.h"
#include "exportimport/engine/ParameterDataConverterQueue.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"

#include <climits>
#include <cstdlib>

namespace
{
constexpr const char* kRestoringText = "Restoring Default Parameters";
constexpr const char* kRestoreFailedText = "Failed restoring default parameters.";
constexpr const char* kReadingText = "Reading ObjectDictionary from Device";
constexpr const char* kWritingText = "Writing ObjectDictionary to Device";
constexpr const char* kConversionFailedText = "Failed Converting  Parameters!";
constexpr const char* kReadingParametersText = "Reading Parameters from Device";
constexpr const char* kWritingParametersText = "Writing Parameters to Device";
constexpr uint16_t kNetworkRoutes = 0x1F2C;

// The containers of a record or an array: their entries carry the values.
bool IsContainerType(int dataType)
{
    return dataType == DataTypeStruct || dataType == DataTypeArray;
}

// The iterators of the two kinds of dictionary, and the entry under their position.
std::unique_ptr<CObjectEntryIterator> CreateIterator(CObjectDictionary* dictionary)
{
    return CObjectEntryIterator::Create(dictionary);
}

// This overload and the one for object dictionaries let the walk templates below serve both kinds
// without knowing which they have.
std::unique_ptr<CParameterEntryIterator> CreateIterator(CParameterDictionary* dictionary)
{
    return dictionary->CreateIterator();
}

CObjectEntry* CurrentOf(CObjectEntryIterator& iterator)
{
    return iterator.GetCurrent();
}

CParameterEntry* CurrentOf(CParameterEntryIterator& iterator)
{
    return iterator.Current();
}

// The start of a walk over the dictionary's entries that pass the test, depth first: the job's
// progress counters start again with their number as the total and the walk's text is shown.
// Null, and nothing shown, without a job or a dictionary (the counters start again with a job).
template <class TDictionary, class TTest>
auto BeginWalk(CParameterProcessBase* job, TDictionary* dictionary, TTest test, const char* text, uint32_t* count)
    -> decltype(CreateIterator(dictionary))
{
    if (job == nullptr)
    {
        return nullptr;
    }
    job->ResetProgress();
    if (dictionary == nullptr)
    {
        return nullptr;
    }
    auto iterator = CreateIterator(dictionary);
    if (!iterator)
    {
        return nullptr;
    }
    *count = 0;
    // A complete counting pass comes first because the job needs the total before the first step
    // is reported. It leaves the iterator at the end, so a caller has to call First again.
    for (bool more = iterator->First() != 0; more; more = iterator->Next() != 0)
    {
        *count += test(CurrentOf(*iterator)) ? 1 : 0;
    }
    job->AddProgressTotal(*count);
    job->SetProcessText(text);
    return iterator;
}

// A walk over the dictionary's entries that pass the test: once begun, each of them goes to the
// visitor until it answers false. False when the walk could not begin.
template <class TDictionary, class TTest, class TVisit>
bool Walk(CParameterProcessBase* job, TDictionary* dictionary, TTest test, const char* text, uint32_t* count,
          TVisit visit)
{
    const auto iterator = BeginWalk(job, dictionary, test, text, count);
    if (!iterator)
    {
        return false;
    }
    // First rewinds the iterator that the counting pass has used up.
    for (bool more = iterator->First() != 0; more; more = iterator->Next() != 0)
    {
        auto* entry = CurrentOf(*iterator);
        // The same test as in the counting pass filters here, so the visitor sees only entries
        // that pass it.
        if (test(entry) && !visit(entry))
        {
            // A visitor that stops the walk still leads to a return of true; callers note a
            // cancelled walk in a result variable of their own.
            break;
        }
    }
    return true;
}

// Only the persistent entries of a parameter dictionary take part in its walks.
bool IsPersistent(const CParameterEntry* entry)
{
    return entry != nullptr && entry->GetPersistent() != 0;
}

// The access kinds write and readWrite of a description's parameter.
bool IsWritableAccess(int32_t access)
{
    return access == 3 || access == 4;
}
} // namespace

CParameterDevice::CParameterDevice() : m_classTags("-")
{
    // The qualified call names this class's version, as a virtual call in a constructor would not
    // reach a derived class either. The chain becomes "-CParameterDevice-".
    CParameterDevice::AddClassTag();
}

CParameterDevice::~CParameterDevice()
{
    DeleteDataConverters();
    DeleteParameterExceptions();
}

// Only the two pointers are passed on. The copy starts with empty lists, so its rules and
// converters have to be created separately.
std::unique_ptr<CParameterDevice> CParameterDevice::Clone() const
{
    auto device = std::make_unique<CParameterDevice>();
    device->SetCommunication(m_wrapper);
    device->SetReportHandling(m_report);
    return device;
}

void CParameterDevice::AddClassTag()
{
    // The tag goes in front and borrows the hyphen that starts the existing chain as its closing
    // one, so a further tag "-X" would give "-X-CParameterDevice-".
    m_classTags = "-CParameterDevice" + m_classTags;
}

CParameterSafeStateHandler* CParameterDevice::GetSafeStateHandler()
{
    return nullptr;
}

bool CParameterDevice::IsKindOf(const CStdStr& name) const
{
    // The hyphens on both sides demand a whole tag: "CParameterDevice" is found, "ParameterDevice"
    // is not.
    return m_classTags.find("-" + name + "-") != CStdStr::npos;
}

// The pointer is kept but not owned. It is passed to the rules and converters already in the
// lists; those added later receive it when they are added.
int CParameterDevice::SetCommunication(CExportImportCommunicationWrapper* wrapper)
{
    m_wrapper = wrapper;
    for (const auto& exception : m_exceptions)
    {
        exception->SetCommunication(wrapper);
    }
    for (const auto& converter : m_converters)
    {
        converter->SetCommunication(wrapper);
    }
    return 1;
}

int CParameterDevice::SetReportHandling(CParameterExportImportReportHandling* report)
{
    m_report = report;
    for (const auto& exception : m_exceptions)
    {
        exception->SetReportHandling(report);
    }
    for (const auto& converter : m_converters)
    {
        converter->SetReportHandling(report);
    }
    return 1;
}

// The argument must not be null. The pointers are set before the move, because the unique pointer
// is empty afterwards.
void CParameterDevice::AddParameterException(std::unique_ptr<CParameterException> exception)
{
    exception->SetCommunication(m_wrapper);
    exception->SetReportHandling(m_report);
    m_exceptions.push_back(std::move(exception));
}

void CParameterDevice::AddDataConverter(std::unique_ptr<CParameterDataConverter> converter)
{
    converter->SetCommunication(m_wrapper);
    converter->SetReportHandling(m_report);
    m_converters.push_back(std::move(converter));
}

int CParameterDevice::DeleteParameterExceptions()
{
    m_exceptions.clear();
    return 1;
}

int CParameterDevice::DeleteDataConverters()
{
    m_converters.clear();
    return 1;
}

int CParameterDevice::CreateParameterExceptions()
{
    return DeleteParameterExceptions();
}

int CParameterDevice::CreateDataConverters()
{
    return DeleteDataConverters();
}

int CParameterDevice::ResetParameterExceptions()
{
    int result = 1;
    for (const auto& exception : m_exceptions)
    {
        // Each rule is reset even after another one failed, and a later success does not hide the
        // earlier failure.
        result = exception->Reset() ? result : 0;
    }
    return result;
}

// Position is passed by reference through the rules, so each continues the progress count where
// the previous one left it. A dropped run flag skips the remaining rules without counting as a
// failure here.
int CParameterDevice::ExecuteParameterExceptions(CParameterProcessBase* job, CObjectDictionary* dictionary,
                                                 uint32_t& position, const std::atomic<int>& runFlag)
{
    int result = 1;
    for (const auto& exception : m_exceptions)
    {
        // Set before Execute so that the rule works on this download's dictionary; it is null when
        // parameters are being written.
        exception->SetDictionary(dictionary);
        if (runFlag.load() != 0 && !exception->Execute(job, position, runFlag))
        {
            result = 0;
        }
    }
    return result;
}

int CParameterDevice::CollectParameter(CParameterEntry* entry)
{
    int claimed = 0;
    for (const auto& exception : m_exceptions)
    {
        // The loop does not stop at the first claim: the remaining rules are still offered the
        // entry, so several may collect the same one.
        claimed = exception->CollectParameter(entry) ? 1 : claimed;
    }
    return claimed;
}

int CParameterDevice::RestoreDefaultParameters(CParameterProcessBase* job, int showMessages)
{
    if (m_wrapper == nullptr)
    {
        return 0;
    }
    CParameterProcessBase::SetProcessText(job, kRestoringText);
    uint32_t code = 0;
    if (m_wrapper->RestoreDefaultParameters(&code))
    {
        // The defaults may have changed how the device is reached.
        return m_wrapper->CheckCommunication(showMessages);
    }
    // The message appears only when the restore command itself fails; when it succeeds,
    // CheckCommunication receives the same flag and decides the result.
    if (showMessages != 0)
    {
        ShowMessage(0, kRestoreFailedText);
    }
    return 0;
}

int CParameterDevice::ReadParameter(CParameterEntry* entry)
{
    if (entry == nullptr || m_wrapper == nullptr)
    {
        return 0;
    }
    uint32_t code = 0;
    if (!m_wrapper->ReadParameter(entry, &code))
    {
        ReportParameterError(kObjectErrorReading, entry, code);
        return 0;
    }
    return 1;
}

// A return of 1 means either written or claimed, and callers need the flag to tell them apart.
// Without an entry or wrapper the flag is left as it was, so callers should initialise it.
int CParameterDevice::WriteParameter(CParameterEntry* entry, int& claimed)
{
    if (entry == nullptr || m_wrapper == nullptr)
    {
        return 0;
    }
    if (CollectParameter(entry))
    {
        claimed = 1;
        return 1;
    }
    claimed = 0;
    uint32_t code = 0;
    if (!m_wrapper->WriteParameter(entry, &code))
    {
        ReportParameterError(kObjectErrorWriting, entry, code);
        return 0;
    }
    return 1;
}

int CParameterDevice::Store()
{
    uint32_t code = 0;
    // Without a wrapper the code stays 0 and the failure is still reported.
    if (m_wrapper != nullptr && m_wrapper->StoreParameters(&code))
    {
        return 1;
    }
    ReportDeviceError(kDeviceErrorSaving, code);
    return 0;
}

int CParameterDevice::StoreAndReset()
{
    uint32_t code = 0;
    if (m_wrapper == nullptr || !m_wrapper->StoreParameters(&code))
    {
        ReportDeviceError(kDeviceErrorSaving, code);
        return 0;
    }
    CDvxClock::Sleep(kStoreMilliseconds);
    // The result is held back while the device is put into its safe state and its errors are
    // cleared, which happens after a failed reset too. Those two calls get no code variable, so
    // the code reported below is still that of the reset.
    const int reset = m_wrapper->ResetDevice(&code);
    m_wrapper->GotoSafeState(nullptr);
    m_wrapper->ClearDeviceErrors(nullptr);
    if (reset)
    {
        return 1;
    }
    ReportDeviceError(kDeviceErrorSaving, code);
    return 0;
}

int CParameterDevice::Reset()
{
    if (m_wrapper == nullptr)
    {
        ReportDeviceError(kDeviceErrorRestoring, 0);
        return 0;
    }
    // The pause is taken here as well, so a Store called just before still gets its time ahead of
    // the restart.
    CDvxClock::Sleep(kStoreMilliseconds);
    uint32_t code = 0;
    const int reset = m_wrapper->ResetDevice(&code);
    m_wrapper->GotoSafeState(nullptr);
    m_wrapper->ClearDeviceErrors(nullptr);
    if (reset)
    {
        return 1;
    }
    ReportDeviceError(kDeviceErrorRestoring, code);
    return 0;
}

int CParameterDevice::PrepareReset()
{
    return 0;
}

int CParameterDevice::ReportParameterError(int, CParameterEntry*, uint32_t)
{
    return 0;
}

int CParameterDevice::ReportDeviceError(int kind, uint32_t code)
{
    if (m_report == nullptr)
    {
        return 0;
    }
    // Without a wrapper the error still counts, with no text.
    CStdStr text;
    if (m_wrapper != nullptr)
    {
        m_wrapper->GetErrorText(code, text);
    }
    return m_report->AddDeviceError(kind, text, code) ? 1 : 0;
}

int CParameterDevice::ReportObjectError(int kind, CStdStr text)
{
    if (m_report == nullptr)
    {
        return 0;
    }
    // No object is involved, so index, sub-index and code are filled with the highest values of
    // their widths.
    return m_report->AddObjectError(kind, 0xFFFF, 0xFF, "", "", 0xFFFFFFFF, std::move(text)) ? 1 : 0;
}

int CParameterDevice::ReportEntryError(int kind, CObjectEntry* entry, uint32_t code)
{
    if (m_report == nullptr || m_wrapper == nullptr || entry == nullptr)
    {
        return 0;
    }
    CStdStr value;
    if (kind == kObjectErrorWriting)
    {
        entry->GetValueText(&value);
    }
    // A transfer that failed without a code of the device's is recorded with the kind's code.
    const uint32_t recorded = CParameterExportImportObjectError::CodeOrCause(kind, code);
    CStdStr errorText;
    // The text is looked up for the recorded code, not the raw one, so number and text in the
    // report belong together.
    m_wrapper->GetErrorText(recorded, errorText);
    return m_report->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), entry->m_parameterName, value,
                                    recorded, errorText)
               ? 1
               : 0;
}

int CParameterDevice::ReportParameterEntryError(CParameterExportImportReportHandling* report,
                                                CExportImportCommunicationWrapper* wrapper, int kind,
                                                CParameterEntry* entry, uint32_t code)
{
    if (report == nullptr || wrapper == nullptr || entry == nullptr)
    {
        return 0;
    }
    CStdStr label;
    entry->GetLabelText(&label);
    CStdStr value;
    if (kind == kObjectErrorWriting)
    {
        CStdStr unitLabel;
        entry->FormatScaledValue(&entry->GetValue(), &value, &unitLabel, 0);
        // The unit follows after a space, so "100" with the unit "rpm" becomes "100 rpm"; without
        // a unit no trailing space is left.
        if (!unitLabel.empty())
        {
            value += " " + unitLabel;
        }
    }
    const uint32_t recorded = CParameterExportImportObjectError::CodeOrCause(kind, code);
    CStdStr errorText;
    wrapper->GetErrorText(recorded, errorText);
    return report->AddObjectError(kind, entry->GetIndex(), entry->GetSubIndex(), label, value, recorded, errorText)
               ? 1
               : 0;
}

// Steps is the running total of the walk, not an increment. The job must not be null, which holds
// in the walks because they do not begin without one.
void CParameterDevice::StepProgress(CParameterProcessBase* job, uint32_t steps)
{
    job->ReportProgress(steps);
    CDvxClock::Sleep(1);
}

int CParameterDevice::ReadObjectDictionary(CParameterProcessBase* job, CObjectDictionary* dictionary,
                                           const std::atomic<int>& runFlag)
{
    uint32_t count = 0;
    int result = 1;
    uint32_t steps = 0;
    const bool walked = Walk(
        job, dictionary, [](const CObjectEntry* entry) { return entry->IsUploadAllowed(); }, kReadingText, &count,
        [&](CObjectEntry* entry) {
            // Containers skip both the transfer and the run flag test, so a cancelled job stops at
            // the next entry that carries a value.
            if (!IsContainerType(entry->m_dataType))
            {
                if (runFlag.load() == 0)
                {
                    result = 0;
                    return false;
                }
                uint32_t code = 0;
                // Without a wrapper the value entries count as failed, but the walk goes on and
                // the progress still advances.
                if (m_wrapper == nullptr)
                {
                    result = 0;
                }
                else if (!m_wrapper->ReadObject(entry, &code))
                {
                    ReportEntryError(kObjectErrorReading, entry, code);
                    result = 0;
                }
            }
            StepProgress(job, ++steps);
            return true;
        });
    // Returning here also protects the line below: a walk that began proves that the job is not
    // null.
    if (!walked)
    {
        return 0;
    }
    // The whole count is added even after a cancelled walk, so a following walk of the job starts
    // from a consistent position.
    job->AddProgressPosition(count);
    return result;
}

int CParameterDevice::WriteObjectDictionary(CParameterProcessBase* job, CObjectDictionary* dictionary,
                                            const std::atomic<int>& runFlag)
{
    uint32_t count = 0;
    int result = 1;
    uint32_t steps = 0;
    const bool walked = Walk(
        job, dictionary, [](const CObjectEntry* entry) { return entry->IsDownloadAllowed(); }, kWritingText, &count,
        [&](CObjectEntry* entry) {
            if (IsContainerType(entry->m_dataType))
            {
                StepProgress(job, ++steps);
                return true;
            }
            if (runFlag.load() == 0)
            {
                result = 0;
                return false;
            }
            if (m_wrapper == nullptr)
            {
                result = 0;
                return true;
            }
            int claimed = 0;
            // All rules are asked, as in CollectParameter, before the entry is written directly.
            for (const auto& exception : m_exceptions)
            {
                claimed = exception->CollectObject(entry) ? 1 : claimed;
            }
            // A claimed entry takes no step here, because its rule counts it when it executes.
            // With 10 entries of which 3 are claimed and the rest written, the walk ends at step 7
            // and the rules continue from there.
            if (claimed)
            {
                return true;
            }
            uint32_t code = 0;
            if (m_wrapper->WriteObject(entry, &code))
            {
                StepProgress(job, ++steps);
            }
            else
            {
                ReportEntryError(kObjectErrorWriting, entry, code);
                result = 0;
            }
            return true;
        });
    if (!walked)
    {
        return 0;
    }
    // FinishDownload is evaluated first, so the rules run and are reset even when single writes
    // failed; the walk's own result counts only if the rules succeeded.
    return FinishDownload(job, dictionary, count, steps, runFlag) ? result : 0;
}

int CParameterDevice::ReadParameters(CParameterProcessBase* job, CParameterDictionary* dictionary,
                                     const std::atomic<int>& runFlag)
{
    uint32_t count = 0;
    int result = 1;
    uint32_t steps = 0;
    const bool walked =
        Walk(job, dictionary, IsPersistent, kReadingParametersText, &count, [&](CParameterEntry* entry) {
            if (runFlag.load() == 0)
            {
                result = 0;
                return false;
            }
            // ReadParameter runs for each visited entry, and a failure recorded earlier is kept.
            result = ReadParameter(entry) ? result : 0;
            StepProgress(job, ++steps);
            return true;
        });
    if (!walked)
    {
        return 0;
    }
    job->AddProgressPosition(count);
    return result;
}

int CParameterDevice::WriteParameters(CParameterProcessBase* job, CParameterDictionary* dictionary,
                                      const std::atomic<int>& runFlag)
{
    return WriteParameterDictionary(job, dictionary, nullptr, runFlag);
}

int CParameterDevice::WriteParameterDictionary(CParameterProcessBase* job, CParameterDictionary* dictionary,
                                               CParameterDictionary* description, const std::atomic<int>& runFlag)
{
    uint32_t count = 0;
    int result = 1;
    uint32_t steps = 0;
    const bool walked =
        Walk(job, dictionary, IsPersistent, kWritingParametersText, &count, [&](CParameterEntry* entry) {
            // Without a description every entry is written; with one only those it holds as writable.
            if (description != nullptr)
            {
                const CParameterEntry* described =
                    description->FindEntryByIndex(entry->GetIndex(), entry->GetSubIndex());
                // An entry that the description lacks or does not hold as writable is passed over
                // without an error. It still takes a step, since the total announced at the start
                // includes it.
                if (described == nullptr || !IsWritableAccess(described->GetAccess()))
                {
                    StepProgress(job, ++steps);
                    return true;
                }
            }
            if (runFlag.load() == 0)
            {
                result = 0;
                return false;
            }
            int claimed = 0;
            // Three outcomes: a failed write clears the result and takes no step, a claimed entry
            // leaves its step to the rule, and a written one steps now.
            if (!WriteParameter(entry, claimed))
            {
                result = 0;
            }
            else if (!claimed)
            {
                StepProgress(job, ++steps);
            }
            return true;
        });
    if (!walked)
    {
        return 0;
    }
    // There is no object dictionary in this kind of download, so the rules are given null.
    return FinishDownload(job, nullptr, count, steps, runFlag) ? result : 0;
}

// Steps is a copy: the rules advance it while they execute, but the caller's counter does not
// change.
int CParameterDevice::FinishDownload(CParameterProcessBase* job, CObjectDictionary* dictionary, uint32_t count,
                                     uint32_t steps, const std::atomic<int>& runFlag)
{
    int result = 1;
    if (runFlag.load() != 0 && !ExecuteParameterExceptions(job, dictionary, steps, runFlag))
    {
        result = 0;
    }
    // Done after a cancelled or failed download too, so that collected entries do not carry over
    // into the next one.
    ResetParameterExceptions();
    job->AddProgressPosition(count);
    return result;
}

int CParameterDevice::ConvertParameters(CObjectDictionary* dictionary, const SVersionRecord& fileVersion)
{
    CParameterDataConverterQueue queue;
    SVersionRecord deviceVersion;
    uint32_t code = 0;
    // The device's versions are read afresh for the conversion; without them no chain can be
    // chosen, so this is an error and not a case of nothing to convert.
    if (m_wrapper == nullptr ||
        !m_wrapper->GetDeviceVersions(&deviceVersion.softwareVersion, &deviceVersion.hardwareVersion,
                                      &deviceVersion.applicationNumber, &deviceVersion.applicationVersion, &code))
    {
        ReportObjectError(kObjectErrorConverting, kConversionFailedText);
        return 0;
    }
    if (!FindConverterQueue(fileVersion, deviceVersion, queue))
    {
        return 1;
    }
    if (m_report != nullptr)
    {
        m_report->SetNetworkVersions(fileVersion.softwareVersion, deviceVersion.softwareVersion);
    }
    // The converters run in chain order, as each starts from the version where the one before
    // ended. The first failure therefore stops the chain.
    for (CParameterDataConverter* converter : queue.m_converters)
    {
        if (!converter->Convert(dictionary, queue.m_direction))
        {
            ReportObjectError(kObjectErrorConverting, kConversionFailedText);
            return 0;
        }
    }
    return 1;
}

// Works recursively: it picks the converters that start nearest the source, then searches again
// from where each of them ends. Several equally near converters give several alternative chains.
bool CParameterDevice::SearchConverterChains(const SVersionRecord& source, const SVersionRecord& target,
                                             std::vector<CParameterDataConverterQueue>& chains)
{
    chains.clear();
    std::vector<CParameterDataConverter*> nearest;
    int nearestDistance = INT_MAX;
    for (const auto& converter : m_converters)
    {
        SVersionRecord start;
        SVersionRecord end;
        // A converter between equal versions would let the search run in a circle.
        if (converter->GetFromVersion().softwareVersion == converter->GetToVersion().softwareVersion ||
            !converter->CanConvert(source, target, start, end))
        {
            continue;
        }
        // From source 0x0100, a converter starting at 0x0110 has the distance 16 and one starting
        // at 0x0161 has 97, so only the first is kept.
        const int distance = std::abs(int{start.softwareVersion} - int{source.softwareVersion});
        // A nearer start discards the candidates found so far, while an equal distance falls
        // through and joins them.
        if (distance < nearestDistance)
        {
            nearest.clear();
            nearestDistance = distance;
        }
        if (distance == nearestDistance)
        {
            nearest.push_back(converter.get());
        }
    }
    for (CParameterDataConverter* converter : nearest)
    {
        SVersionRecord start;
        SVersionRecord end;
        // Called again because the start and end found in the first loop were not kept; the end is
        // the source of the next search.
        converter->CanConvert(source, target, start, end);
        std::vector<CParameterDataConverterQueue> rest;
        if (SearchConverterChains(end, target, rest))
        {
            for (CParameterDataConverterQueue& chain : rest)
            {
                // Chains are built from their last step backwards, hence the insertion at the
                // front: {C} becomes {B, C} and then {A, B, C}.
                chain.m_converters.insert(chain.m_converters.begin(), converter);
                chains.push_back(std::move(chain));
            }
        }
        else
        {
            // Nothing leads on from this converter's end, so it becomes the last step of a new
            // chain, and the direction is set here once for the whole chain.
            CParameterDataConverterQueue chain;
            chain.m_converters.push_back(converter);
            chain.m_direction = source.softwareVersion > target.softwareVersion ? CParameterDataConverter::kDownward
                                                                                : CParameterDataConverter::kUpward;
            chains.push_back(std::move(chain));
        }
    }
    return !chains.empty();
}

bool CParameterDevice::FindConverterQueue(const SVersionRecord& source, const SVersionRecord& target,
                                          CParameterDataConverterQueue& queue)
{
    std::vector<CParameterDataConverterQueue> chains;
    if (!SearchConverterChains(source, target, chains))
    {
        return false;
    }
    // The search returned true, so there is at least one chain and front is valid. The strict
    // comparison below keeps the earlier of two equally long chains.
    const CParameterDataConverterQueue* shortest = &chains.front();
    for (const CParameterDataConverterQueue& chain : chains)
    {
        if (chain.m_converters.size() < shortest->m_converters.size())
        {
            shortest = &chain;
        }
    }
    queue = *shortest;
    return true;
}

int CParameterDevice::GetDeviceText(CStdStr& text)
{
    if (m_wrapper == nullptr)
    {
        return 0;
    }
    // A name given to the wrapper takes precedence, and the device is then not asked for its name
    // or node id.
    if (!m_wrapper->GetName().empty())
    {
        text = m_wrapper->GetName();
        return 1;
    }
    CStdStr deviceName;
    uint16_t nodeId = 0;
    m_wrapper->GetDeviceName(deviceName);
    m_wrapper->GetNodeId(nodeId);
    // The id starts at 0, which selects the plain name. A device name "Kora4" with node 5 gives
    // "Kora4 [Node 5]".
    if (nodeId != 0)
    {
        text.Format("%s [Node %i]", deviceName.c_str(), nodeId);
    }
    else
    {
        text = deviceName;
    }
    return 1;
}

void CParameterDevice::GetCommunicationName(CStdStr& name)
{
    CStdStr deviceName;
    if (m_wrapper != nullptr)
    {
        m_wrapper->GetDeviceName(deviceName);
        name = deviceName;
    }
}

int CParameterDevice::SelectNetwork(unsigned networkIndex)
{
    // The route of network i is sub-index i + 1: a larger index would wrap to another object.
    if (m_wrapper == nullptr || networkIndex > kMaxNetworkIndex)
    {
        return 0;
    }
    // Any route selected earlier is dropped first, so that the read below addresses the gateway
    // device itself. If a later step fails, the stack stays reset.
    m_wrapper->ResetLayerParameterStack();
    uint32_t route = 0;
    uint16_t nodeId = 0;
    if (!m_wrapper->ReadObjectData(kNetworkRoutes, static_cast<uint8_t>(networkIndex + 1), &route, 4, nullptr) ||
        !m_wrapper->GetNodeId(nodeId))
    {
        return 0;
    }
    const uint8_t node = static_cast<uint8_t>(nodeId);
    // The upper 16 bits are the network and bits 8 to 15 the node: 0x00020500 gives network 2 and
    // node 5. The lowest byte is not used.
    const auto remoteNetwork = static_cast<uint16_t>(route >> 16);
    const auto remoteNode = static_cast<uint8_t>(route >> 8);
    auto settings = std::make_unique<CLayerParameterSet>();
    settings->SetLayer(Layer::Device);
    // The table points at the local variables above, and each size must match the width of its
    // variable: one byte for the nodes, two for the network.
    const struct
    {
        const char* name;
        const void* data;
        uint32_t size;
    } entries[] = {{"NodeId", &node, 1}, {"RemoteNetworkId", &remoteNetwork, 2}, {"RemoteNodeId", &remoteNode, 1}};
    for (const auto& entry : entries)
    {
        settings->AddEntry(entry.name, entry.data, entry.size);
        settings->SetValue(entry.name, entry.data, entry.size);
    }
    CLayerParameterStack stack;
    // The stack takes over the settings, so they must be complete before this call; the local
    // pointer is empty afterwards.
    stack.AddLayerParameterSet(std::move(settings));
    return m_wrapper->SetLayerParameterStack(stack);
}
