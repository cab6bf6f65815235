/*
 * Gathers what happened to the objects of one network during a run: errors, converted values,
 * converted direct addresses and remarks, with the old and new version. The Add methods take their
 * strings by value and move them into records that the network owns. Object errors and object
 * conversions are sorted again after each new record, so readers find them in object order at any
 * time, while direct addresses and remarks stay in order of arrival.
 */
#include "exportimport/engine/ParameterExportImportNetwork.h"

#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ReportKindTitle.h"

#include <algorithm>

namespace
{
// Sorted by index, then subindex; a stable sort keeps records of one object in arrival order.
template <typename Record>
void SortByObject(std::vector<std::unique_ptr<Record>>* records)
{
    // Arrivals 0x2000/1, 0x1018/2 and 0x1018/1 end up as 0x1018/1, 0x1018/2, 0x2000/1. Two records
    // of the same object compare false both ways, as the sort requires of equal elements.
    std::stable_sort(records->begin(), records->end(), [](const auto& left, const auto& right) {
        return left->index != right->index ? left->index < right->index : left->subIndex < right->subIndex;
    });
}
}

CParameterExportImportObjectError::~CParameterExportImportObjectError() = default;

bool CParameterExportImportObjectError::GetTitle(CStdStr* title) const
{
    // The ids stand in the order of the kinds 1 to 4, so kind 3 takes 9282.
    return LookUpKindTitle(kind, {9280, 9281, 9282, 9283}, title);
}

// A real code is passed through whatever the kind. Only 0 and kNoErrorCode count as missing and
// are replaced by a cause: kind 4 with code 0 gives kBadFileContent.
uint32_t CParameterExportImportObjectError::CodeOrCause(int32_t kind, uint32_t code)
{
    if (code != 0 && code != kNoErrorCode)
    {
        return code;
    }
    switch (kind)
    {
    case 3:
        return ErrorCode::kFailedSavingData;
    case 4:
        return ErrorCode::kBadFileContent;
    default:
        return ErrorCode::kCommandFailed;
    }
}

CParameterExportImportObjectConversion::~CParameterExportImportObjectConversion() = default;

CParameterExportImportDirectAddressConversion::~CParameterExportImportDirectAddressConversion() = default;

CParameterExportImportNetwork::CParameterExportImportNetwork(CStdStr name) : m_name(std::move(name))
{
}

CParameterExportImportNetwork::~CParameterExportImportNetwork() = default;

// Errors are not merged, so an object that fails twice appears twice. The code is stored as given;
// substituting a missing one is left to CodeOrCause.
bool CParameterExportImportNetwork::AddObjectError(int32_t kind, uint16_t index, uint8_t subIndex, CStdStr name,
                                                   CStdStr value, uint32_t errorCode, CStdStr description)
{
    auto error = std::make_unique<CParameterExportImportObjectError>();
    error->kind = kind;
    error->index = index;
    error->subIndex = subIndex;
    error->parameterName = std::move(name);
    error->value = std::move(value);
    error->errorCode = errorCode;
    error->errorDescription = std::move(description);
    m_objectErrors.push_back(std::move(error));
    SortByObject(&m_objectErrors);
    return true;
}

// Keeps one record per object and joins successive conversions. Version 1 to 2 with "10" to "20",
// then 2 to 3 with "20" to "30", leaves 1 to 3 with "10" to "30". The name, old version and old
// value of the later call are ignored.
bool CParameterExportImportNetwork::AddObjectConversion(uint16_t index, uint8_t subIndex, CStdStr name,
                                                        uint16_t oldVersion, uint16_t newVersion, CStdStr oldValue,
                                                        CStdStr newValue)
{
    const auto found = std::find_if(m_objectConversions.begin(), m_objectConversions.end(), [&](const auto& record) {
        return record->index == index && record->subIndex == subIndex;
    });
    if (found != m_objectConversions.end())
    {
        (*found)->newVersion = newVersion;
        (*found)->newValue = std::move(newValue);
        // If the later step leads back to the first value, nothing has changed overall and the
        // record goes. A first conversion is stored without this test.
        if ((*found)->oldValue == (*found)->newValue)
        {
            m_objectConversions.erase(found);
        }
        // No sorting is needed on this path, because index and subindex of the remaining records
        // are unchanged.
        return true;
    }
    auto conversion = std::make_unique<CParameterExportImportObjectConversion>();
    conversion->index = index;
    conversion->subIndex = subIndex;
    conversion->parameterName = std::move(name);
    conversion->oldVersion = oldVersion;
    conversion->newVersion = newVersion;
    conversion->oldValue = std::move(oldValue);
    conversion->newValue = std::move(newValue);
    m_objectConversions.push_back(std::move(conversion));
    SortByObject(&m_objectConversions);
    return true;
}

// Each call adds a record; unlike object conversions, repeated ones for the same object are not
// joined.
bool CParameterExportImportNetwork::AddDirectAddressConversion(CStdStr oldName, uint16_t oldIndex,
                                                               uint8_t oldSubIndex, CStdStr oldDirectAddress,
                                                               CStdStr newName, uint16_t newIndex,
                                                               uint8_t newSubIndex, CStdStr newDirectAddress)
{
    auto conversion = std::make_unique<CParameterExportImportDirectAddressConversion>();
    conversion->oldName = std::move(oldName);
    conversion->oldIndex = oldIndex;
    conversion->oldSubIndex = oldSubIndex;
    conversion->oldDirectAddress = std::move(oldDirectAddress);
    conversion->newName = std::move(newName);
    conversion->newIndex = newIndex;
    conversion->newSubIndex = newSubIndex;
    conversion->newDirectAddress = std::move(newDirectAddress);
    m_directAddressConversions.push_back(std::move(conversion));
    return true;
}

void CParameterExportImportNetwork::AddRemark(CStdStr remark)
{
    m_remarks.push_back(std::move(remark));
}

void CParameterExportImportNetwork::SetVersions(uint16_t oldVersion, uint16_t newVersion)
{
    m_oldVersion = oldVersion;
    m_newVersion = newVersion;
}

bool CParameterExportImportNetwork::HasContent() const
{
    // Remarks and versions do not count, so a network that has only those answers false. It can
    // also turn false again when a joined conversion is erased.
    return !m_objectErrors.empty() || !m_objectConversions.empty() || !m_directAddressConversions.empty();
}
