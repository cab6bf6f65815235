/*
 * Rescales position and feed-forward gains in two independent groups and leaves a tuning remark on
 * the report's current network. The first group depends on a switch object that is only read. One
 * of the eight entries is enough for a true result.
 */
#include "exportimport/engine/ParameterDataConverter_2120hTo2121h.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"

namespace
{
constexpr const char* kTuningRemark =
    "Regulation gains have been converted. It is highly recommended to tune the system anyway!";
}

CParameterDataConverter_2120hTo2121h::CParameterDataConverter_2120hTo2121h()
    : CParameterDataConverter({0x2120, 0, 0, 0}, {0x2121, 0, 0, 0}, kBothWays)
{
}

bool CParameterDataConverter_2120hTo2121h::Convert(CObjectDictionary* dictionary, int direction)
{
    if (dictionary == nullptr)
    {
        return false;
    }
    CObjectEntry* switchEntry = dictionary->FindEntry(0x2220, 0);
    CObjectEntry* gains[] = {dictionary->FindEntry(0x60FB, 1), dictionary->FindEntry(0x60FB, 2),
                             dictionary->FindEntry(0x60FB, 3)};
    CObjectEntry* feedForward[] = {dictionary->FindEntry(0x60FB, 4), dictionary->FindEntry(0x60FB, 5),
                                   dictionary->FindEntry(0x60F9, 4), dictionary->FindEntry(0x60F9, 5)};
    bool found = switchEntry != nullptr;
    for (CObjectEntry* entry : {gains[0], gains[1], gains[2], feedForward[0], feedForward[1], feedForward[2],
                                feedForward[3]})
    {
        found = found || entry != nullptr;
    }
    if (!found)
    {
        return false;
    }
    const bool up = direction == kUpward;
    double switchValue = 0;
    // A switch that is missing or does not hold exactly 2 bytes counts like 0, and the three gains
    // stay unscaled. Otherwise 100 becomes 33 going up, and 33 becomes 99 going down.
    if (ReadWord(switchEntry, switchValue) && switchValue != 0)
    {
        ConvertGroup(direction, {gains[0], gains[1], gains[2]},
                     [up](size_t, double value) { return up ? value / 3 : value * 3; });
    }
    // Going up, 511 becomes 32704, but 512 would give 32768 and StoreWord limits it to 32767.
    ConvertGroup(direction, {feedForward[0], feedForward[1], feedForward[2], feedForward[3]},
                 [up](size_t, double value) { return value * (up ? 64 : 0.015625); });
    // The remark is added in both directions, even when neither group was converted.
    CParameterExportImportNetwork* network = nullptr;
    if (m_report != nullptr && m_report->GetCurrentNetwork(&network) && network != nullptr)
    {
        network->AddRemark(kTuningRemark);
    }
    return true;
}
