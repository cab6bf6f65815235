// CEddFile: the diagnosis and error readers of the DeviceManager section: diagnosis histories,
// error bitfields with their bits, error histories, the wizard solutions each history gets a copy
// of, and the communication errors.
#include "parameters/description/EddFile.h"

#include "parameters/description/DescriptionLists.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/EddDeviceErrorSolution.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/model/ParameterReference.h"

#include <string>

// Turns the diagnosis and error elements of the device description into objects, reading through
// the shared XML cursor m_handle. A reader that steps down to a child element steps back up before
// it answers, because its caller goes on from the same cursor position. Objects are built under a
// unique_ptr and join the caller's list only once their required parts are read, so a rejected one
// is freed without a trace beyond its log line. The two history readers first collect the error
// solutions of the current element and then clone them into each history they keep.
bool CEddFile::ReadDeviceDiagnosis(CDeviceDiagnosis& diagnosis)
{
    // Cleared before the section is looked for, so a description without deviceDiagnosis leaves an
    // empty list and not the histories of an earlier read.
    diagnosis.Histories().clear();
    if (!m_handle.GoToChildElement("deviceDiagnosis", 0))
    {
        return true;
    }
    // This list keeps the originals; each history gets its own clones, and the originals are freed
    // when the method returns.
    std::vector<std::unique_ptr<CEddDeviceErrorSolution>> solutions;
    bool good = ReadErrorSolutions(solutions);
    // ForEachChild stands left of the && so that the histories are read even when a solution was
    // bad. With three solutions of which the second is malformed, the histories get the first one
    // only and the answer is still false.
    good = ForEachChild("deviceDiagnosisHistory",
                        [&] {
                            auto history = std::make_unique<CEddDeviceDiagnosisHistory>();
                            CStdStr uniqueID;
                            if (!m_handle.GetAttributeText("uniqueID", &uniqueID))
                            {
                                LogLine("deviceDiagnosisHistory", "no uniqueID");
                                return false;
                            }
                            const std::vector<const char*> names = {"paramMaximumMessages", "paramNewestMessage",
                                                                    "paramLastMessage", "paramFirstMessageBuffer"};
                            // The order here must match names above, because both are indexed by
                            // the same k: entry 0 is filled from paramMaximumMessages, entry 3
                            // from paramFirstMessageBuffer. The pointers lead into the new
                            // history, which stays alive through the call.
                            CParameterReference* references[] = {
                                &history->GetMaximumMessages(), &history->GetNewestMessage(),
                                &history->GetLastMessage(), &history->GetFirstMessageBuffer()};
                            // TakeCopies is asked last and with the number of solutions, before
                            // any clone is made, so its refusal drops the history without cloning
                            // anything.
                            if (!ReadReferenceChildren("deviceDiagnosisHistory", names,
                                                       [&](size_t k) -> CParameterReference& { return *references[k]; }) ||
                                !TakeCopies(solutions.size(), "deviceDiagnosisHistory"))
                            {
                                return false;
                            }
                            history->SetUniqueID(uniqueID);
                            DescriptionLists::CloneAll(history->Solutions(), solutions);
                            diagnosis.Histories().push_back(std::move(history));
                            return true;
                        }) &&
           good;
    // Every path after the step into deviceDiagnosis comes through here, so the caller's cursor is
    // back on its own element.
    m_handle.GoToParentElement();
    return good;
}

// Fills the list from the deviceErrorSolution children of whatever element the cursor is on. No
// such child is fine and gives an empty list. On failure the solutions read before the bad one
// stay in the list, and both callers go on to use them.
bool CEddFile::ReadErrorSolutions(std::vector<std::unique_ptr<CEddDeviceErrorSolution>>& solutions)
{
    solutions.clear();
    if (!m_handle.GoToChildElement("deviceErrorSolution", 0))
    {
        return true;
    }
    // The first bad solution ends the list: the solutions after it are not read.
    bool good = true;
    do
    {
        auto solution = std::make_unique<CEddDeviceErrorSolution>();
        good = ReadErrorSolution(*solution);
        if (good)
        {
            solutions.push_back(std::move(solution));
        }
    } while (good && m_handle.GoToNextSiblingElement("deviceErrorSolution"));
    m_handle.GoToParentElement();
    return good;
}

// Needs a wizard of a known type and at least one enumEntryIDRef. The solution may already hold
// entries when the answer is false, so the caller must drop it then, as ReadErrorSolutions does.
bool CEddFile::ReadErrorSolution(CEddDeviceErrorSolution& solution)
{
    CStdStr type;
    bool hasWizard = false;
    if (m_handle.GoToChildElement("wizard", 0))
    {
        // The result is kept and the cursor moved back up before it is judged, so the early return
        // below leaves the cursor on the solution.
        hasWizard = m_handle.GetAttributeText("type", &type);
        m_handle.GoToParentElement();
        if (!hasWizard)
        {
            LogLine("deviceErrorSolution", "a wizard without type");
            return false;
        }
    }
    if (!m_handle.HasChildElement("enumEntryIDRef", 0))
    {
        LogLine("deviceErrorSolution", "no enumEntryIDRef");
        return false;
    }
    std::vector<CStdStr> entries;
    bool good = ReadIDRefs("enumEntryIDRef", entries);
    // The entries that could be read are added even if another one was malformed; the failure is
    // carried in good up to the last return.
    for (const CStdStr& entry : entries)
    {
        solution.AddEnumEntry(entry);
    }
    if (!good)
    {
        LogLine("deviceErrorSolution", "an enumEntryIDRef without uniqueIDRef");
    }
    // Tested after the entries so that a solution with both faults logs both: no wizard plus a
    // reference without uniqueIDRef gives two lines.
    if (!hasWizard || (type != "diagnostic" && type != "tuning"))
    {
        LogLine("deviceErrorSolution", hasWizard ? "wizard type \"" + type + "\" is neither diagnostic nor tuning"
                                                 : CStdStr("no wizard"));
        return false;
    }
    solution.SetWizardKind(type);
    return good;
}

// Appends to the list without clearing it. A bitfield is kept only with both references and all
// its deviceError children accepted.
bool CEddFile::ReadDeviceErrorBitfields(CDeviceErrors& errors)
{
    return ForEachChild("deviceErrorBitfield", [&] {
        auto bitfield = std::make_unique<CEddDeviceErrorBitfield>();
        if (!ReadReferenceChildren("deviceErrorBitfield", {"errorRegister", "warningMask"},
                                   [&](size_t k) -> CParameterReference& {
                                       // Index 0 belongs to errorRegister and 1 to warningMask,
                                       // following the name list in the call.
                                       return k == 0 ? bitfield->GetErrorRegister() : bitfield->GetWarningMask();
                                   }) ||
            !ReadDeviceErrorBits(*bitfield))
        {
            return false;
        }
        errors.Bitfields().push_back(std::move(bitfield));
        return true;
    });
}

bool CEddFile::ReadDeviceErrorBits(CEddDeviceErrorBitfield& bitfield)
{
    // Asked separately so that a bitfield without a single deviceError is rejected with its own
    // log line.
    if (!m_handle.HasChildElement("deviceError", 0))
    {
        LogLine("deviceErrorBitfield", "no deviceError");
        return false;
    }
    return ForEachChild(
        "deviceError",
        [&] {
            auto error = std::make_unique<CEddDeviceError>();
            int64_t bit = 0;
            if (!ReadNumber(true, "bit", 32, &bit))
            {
                LogLine("deviceError", "no bit");
                return false;
            }
            if (!ReadLabels(error->GetLabels()))
            {
                LogLine("deviceError", "a label or description without lang");
                return false;
            }
            error->SetBit(static_cast<int32_t>(bit));
            // The result is deliberately left unused: an error without a wizard, or with an
            // unknown wizard type, is still kept with its bit and labels.
            ReadErrorWizards(*error);
            bitfield.Errors().push_back(std::move(error));
            return true;
        },
        true);
}

// Answers false both when there is no wizard and when one is bad. Unlike ReadErrorSolutions, it
// goes on after a bad element, so the good wizards behind it are still added.
bool CEddFile::ReadErrorWizards(CEddDeviceError& error)
{
    if (!m_handle.GoToChildElement("wizard", 0))
    {
        return false;
    }
    bool good = true;
    do
    {
        // Declared inside the loop, so the type of the previous wizard cannot show up in the log
        // line of this one.
        CStdStr type;
        if (!m_handle.GetAttributeText("type", &type) || !error.AddWizard(type))
        {
            LogLine("wizard", "type \"" + type + "\" is neither diagnostic nor tuning");
            good = false;
        }
    } while (m_handle.GoToNextSiblingElement("wizard"));
    m_handle.GoToParentElement();
    return good;
}

bool CEddFile::ReadDeviceErrorHistory(CDeviceErrors& errors)
{
    std::vector<std::unique_ptr<CEddDeviceErrorSolution>> solutions;
    // Must come before the histories, which clone from this list. A failure is remembered for the
    // final answer but does not stop the histories from being read.
    const bool good = ReadErrorSolutions(solutions);
    return ForEachChild("deviceErrorHistory",
                        [&] {
                            auto history = std::make_unique<CEddDeviceErrorHistory>();
                            CStdStr uniqueID;
                            if (!m_handle.GetAttributeText("uniqueID", &uniqueID))
                            {
                                LogLine("deviceErrorHistory", "no uniqueID");
                                return false;
                            }
                            if (!ReadReferenceChildren("deviceErrorHistory",
                                                       {"paramNumberOfErrors", "paramFirstErrorBuffer"},
                                                       [&](size_t k) -> CParameterReference& {
                                                           return k == 0 ? history->GetNumberOfErrors()
                                                                         : history->GetFirstErrorBuffer();
                                                       }) ||
                                !TakeCopies(solutions.size(), "deviceErrorHistory"))
                            {
                                return false;
                            }
                            history->SetUniqueID(uniqueID);
                            DescriptionLists::CloneAll(history->Solutions(), solutions);
                            errors.Histories().push_back(std::move(history));
                            return true;
                        }) &&
           good;
}

// A missing communicationErrors section is a failure here, while ReadDeviceDiagnosis accepts a
// missing section. The link pass later searches this list by uniqueID.
bool CEddFile::ReadCommunicationErrors(CCommErrors& errors)
{
    errors.Errors().clear();
    if (!m_handle.GoToChildElement("communicationErrors", 0))
    {
        return false;
    }
    const bool good = ForEachChild(
        "communicationError",
        [&] {
            auto error = std::make_unique<CParameterCommError>();
            CStdStr uniqueID;
            int64_t code = 0;
            if (!m_handle.GetAttributeText("uniqueID", &uniqueID) || !ReadLabels(error->GetLabels()))
            {
                LogLine("communicationError", "no uniqueID, or a label without lang");
                return false;
            }
            // The code comes from a child element, while the uniqueID above is an attribute.
            if (!ReadNumber(false, "errorCode", 32, &code))
            {
                LogLine("communicationError", "no errorCode child");
                return false;
            }
            error->SetUniqueID(uniqueID);
            error->SetErrorCode(static_cast<int32_t>(code));
            errors.Errors().push_back(std::move(error));
            return true;
        },
        true);
    m_handle.GoToParentElement();
    return good;
}

// Every name in the list is required, and the first missing one ends the reading, leaving earlier
// references filled. The callback maps position k to the target object and must cover every index
// from 0 to names.size() - 1.
bool CEddFile::ReadReferenceChildren(const CStdStr& element, const std::vector<const char*>& names,
                                     const std::function<CParameterReference&(size_t)>& reference)
{
    for (size_t k = 0; k < names.size(); ++k)
    {
        if (!ReadParameterReference(names[k], reference(k)))
        {
            LogLine(element, CStdStr(names[k]) + " missing, or an ID child without uniqueIDRef");
            return false;
        }
    }
    return true;
}
