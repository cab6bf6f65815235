/*
 * Derives a count from the sensor type and the pulse number or pole pairs, then rescales position
 * and velocity gains by it. The device is read only when the file's sensor type is above 3, or
 * when the pulse number of a type below 3 exceeds 16 bits. Every failing exit comes before the
 * first ConvertGroup call, so a false result leaves the dictionary unchanged. After that, a
 * missing gain only skips its own group.
 */
#include "exportimport/engine/ParameterDataConverter_2101hTo2110h.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"

#include <cstring>

namespace
{
constexpr uint16_t kSensorObject = 0x2210;
constexpr uint8_t kPulseNumber = 1;
constexpr uint8_t kSensorType = 2;
constexpr uint32_t kHallSensors = 3;

// The little-endian value of an entry of exactly that many bytes; 0 otherwise.
uint64_t ReadValue(const CObjectEntry* entry, size_t size)
{
    // The loop starts at the last byte, the most significant one: bytes 0xF4 0x01 give 0x01F4,
    // which is 500.
    uint64_t value = 0;
    if (entry != nullptr && entry->m_value.size() == size)
    {
        for (size_t i = size; i > 0; --i)
        {
            value = (value << 8) | entry->m_value[i - 1];
        }
    }
    return value;
}
} // namespace

CParameterDataConverter_2101hTo2110h::CParameterDataConverter_2101hTo2110h()
    : CParameterDataConverter({0x2101, 0, 0, 0}, {0x2110, 0, 0, 0}, kBothWays)
{
}

bool CParameterDataConverter_2101hTo2110h::Convert(CObjectDictionary* dictionary, int direction)
{
    if (dictionary == nullptr)
    {
        return false;
    }
    CObjectEntry* pulseEntry = dictionary->FindEntry(kSensorObject, kPulseNumber);
    CObjectEntry* sensorEntry = dictionary->FindEntry(kSensorObject, kSensorType);
    CObjectEntry* polePairsEntry = dictionary->FindEntry(0x6410, 3);
    if (pulseEntry == nullptr || sensorEntry == nullptr || polePairsEntry == nullptr)
    {
        return false;
    }
    // The declared type picks the width, and a value of another length reads as 0. The 64-bit type
    // keeps the later multiplication by 4 from overflowing.
    const uint64_t pulses =
        pulseEntry->m_dataType == DataTypeUInt16 ? ReadValue(pulseEntry, 2) : ReadValue(pulseEntry, 4);
    uint64_t sensorType = ReadValue(sensorEntry, 2);
    if (sensorType > kHallSensors)
    {
        // The file's type is not one of this version: the device's tells.
        uint32_t deviceType = 0;
        uint32_t code = 0;
        if (m_wrapper == nullptr || !m_wrapper->ReadObjectData(kSensorObject, kSensorType, &deviceType, 4, &code) ||
            deviceType > 0xFFFF)
        {
            return false;
        }
        sensorType = deviceType;
    }
    uint64_t counts = 0;
    if (sensorType == kHallSensors)
    {
        counts = 6 * ReadValue(polePairsEntry, 1);
    }
    else if (sensorType > kHallSensors)
    {
        return false;
    }
    else
    {
        if (pulses > 0xFFFF)
        {
            // The device must know such a pulse number.
            uint32_t devicePulses = 0;
            uint32_t code = 0;
            if (m_wrapper == nullptr ||
                !m_wrapper->ReadObjectData(kSensorObject, kPulseNumber, &devicePulses, 4, &code))
            {
                return false;
            }
        }
        counts = 4 * pulses;
    }
    // Each limit belongs to the lower step: 4000 counts give 2, 4001 give 4. Only the position
    // scales use this factor.
    const double factor = counts <= 800 ? 1 : counts <= 4000 ? 2 : counts <= 20000 ? 4 : 16;
    // Zero counts would otherwise divide by zero in the scales below.
    const double divisor = counts == 0 ? 1.0 : static_cast<double>(counts);
    const bool up = direction == kUpward;

    // Position gains P, I, D.
    const double positionScale[] = {factor * 100530.96491488001 / divisor, factor * 12867.96350910464 / divisor,
                                    factor * 12566370.614360001 / divisor};
    // These units equal the scales at 2000 counts (500 pulses) up to rounding, so position gains
    // barely change there. With 1024 pulses the count is 4096, the factor 4 and the first scale
    // about 98.175: going up, 200 becomes 204.8 and is stored as 205.
    constexpr double kPositionUnits[] = {100.53, 12.868, 12566.37};
    ConvertGroup(direction,
                 {dictionary->FindEntry(0x60FB, 1), dictionary->FindEntry(0x60FB, 2), dictionary->FindEntry(0x60FB, 3)},
                 [&](size_t i, double value) {
                     return up ? value * kPositionUnits[i] / positionScale[i]
                               : positionScale[i] * value / kPositionUnits[i];
                 });
    // Velocity gains P, I.
    const double velocityScale[] = {100530964.91488001 / divisor, 402123.85965952004 / divisor};
    // Again the scales at 2000 counts. At 4000 counts the scales are half as large, so going up
    // doubles the gains: 100 becomes 200.
    constexpr double kVelocityUnits[] = {50265.48, 201.062};
    ConvertGroup(direction, {dictionary->FindEntry(0x60F9, 1), dictionary->FindEntry(0x60F9, 2)},
                 [&](size_t i, double value) {
                     return up ? value * kVelocityUnits[i] / velocityScale[i]
                               : velocityScale[i] * value / kVelocityUnits[i];
                 });
    return true;
}
