/*
 * Computes the movement of one axis from elapsed time, without acceleration ramps, and shows it in
 * the dictionary. ApplyControlword turns controlword edges into a target and a speed, AdvanceTo
 * moves the position by speed times time, and GetStatusBits reports the outcome for the
 * statusword. The exact position lives in a floating-point member and the dictionary gets a
 * rounded copy, so Reset has to run first to take over the stored position. Objects are addressed
 * by the indices of the first axis and shifted in AxisIndex.
 */
#include "simulator/SimKora4Motion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr int8_t kProfilePositionMode = 1;
constexpr int8_t kProfileVelocityMode = 3;
constexpr int8_t kHomingMode = 6;

constexpr uint16_t kModesOfOperationDisplay = 0x6061;
constexpr uint16_t kPositionActual = 0x6064;
constexpr uint16_t kVelocityDemand = 0x606B;
constexpr uint16_t kVelocityActual = 0x606C;
constexpr uint16_t kTargetPosition = 0x607A;
constexpr uint16_t kMaxProfileVelocity = 0x607F;
constexpr uint16_t kProfileVelocity = 0x6081;
constexpr uint16_t kTargetVelocity = 0x60FF;
constexpr uint16_t kVelocityAveraged = 0x30D3;

constexpr uint16_t kNewSetPointBit = 0x0010;
constexpr uint16_t kRelativeBit = 0x0040;
constexpr uint16_t kHaltBit = 0x0100;
constexpr uint16_t kTargetReachedBit = 0x0400;
// Bit 12 has two meanings, set-point acknowledged in profile position mode and homing attained in
// homing mode; GetStatusBits chooses by mode.
constexpr uint16_t kSetPointAcknowledgeBit = 0x1000;

struct CAxisObject
{
    uint16_t index;
    uint8_t subIndex;
};

constexpr CAxisObject kAxisObjects[] =
{
    {kModesOfOperationDisplay, 0}, {kPositionActual, 0}, {kVelocityDemand, 0}, {kVelocityActual, 0},
    {kTargetPosition, 0}, {kMaxProfileVelocity, 0}, {kProfileVelocity, 0}, {kTargetVelocity, 0},
    {kVelocityAveraged, 1},
};

constexpr double kMicrosecondsPerSecond = 1e6;

// Clamping comes before rounding because llround and the cast have no dependable result out of
// range. 3e9 gives 2147483647, and 2.5 gives 3.
int32_t ToInt32(double value)
{
    return static_cast<int32_t>(std::llround(std::clamp(value, -2147483648.0, 2147483647.0)));
}
} // namespace

CSimKora4Motion::CSimKora4Motion(CSimObjectDictionary& dictionary, uint16_t homePositionIndex,
                                 uint16_t profileOffset, uint16_t makerOffset)
    : m_dictionary(dictionary), m_homePositionIndex(homePositionIndex), m_profileOffset(profileOffset),
      m_makerOffset(makerOffset), m_time(0), m_position(0), m_velocity(0), m_target(0), m_speed(0), m_moving(false),
      m_halted(false), m_setPointAcknowledged(false), m_homingAttained(false), m_controlword(0)
{
}

bool CSimKora4Motion::Validate(CStdStr& error) const
{
    CAxisObject objects[std::size(kAxisObjects) + 1];
    std::copy(std::begin(kAxisObjects), std::end(kAxisObjects), objects);
    // The home position index is known only at run time, so it joins the fixed table here.
    objects[std::size(kAxisObjects)] = {m_homePositionIndex, 0};
    for (const CAxisObject& object : objects)
    {
        const CSimObject* found = m_dictionary.Get(AxisIndex(object.index), object.subIndex);
        // A missing object passes: reads of it give 0 and writes to it are skipped.
        if (found != nullptr && !IsSimIntegerType(found->m_type))
        {
            error.Format("object 0x%04X sub %u must have an integer type", object.index, object.subIndex);
            return false;
        }
    }
    return true;
}

// Shifts just the profile range and the maker range. With a profile offset of 0x0800, 0x6064
// becomes 0x6864, while 0x2081 stays as it is.
uint16_t CSimKora4Motion::AxisIndex(uint16_t index) const
{
    if (index >= 0x6000 && index <= 0x67FF)
    {
        return static_cast<uint16_t>(index + m_profileOffset);
    }
    if (index >= 0x3000 && index <= 0x32FF)
    {
        return static_cast<uint16_t>(index + m_makerOffset);
    }
    return index;
}

int64_t CSimKora4Motion::ReadValue(uint16_t index, uint8_t subIndex) const
{
    const CSimObject* object = m_dictionary.Get(AxisIndex(index), subIndex);
    return object != nullptr ? object->GetSigned() : 0;
}

void CSimKora4Motion::WriteValue(uint16_t index, uint8_t subIndex, int64_t value)
{
    if (CSimObject* object = m_dictionary.Get(AxisIndex(index), subIndex))
    {
        // A negative value goes in as two's complement, so its low bytes are right for any
        // narrower signed type.
        object->SetUnsigned(static_cast<uint64_t>(value));
    }
}

double CSimKora4Motion::GetVelocityLimit() const
{
    // Without the maximal profile velocity nothing limits the axis.
    const CSimObject* limit = m_dictionary.Get(AxisIndex(kMaxProfileVelocity), 0);
    return limit != nullptr ? static_cast<double>(limit->GetSigned()) : HUGE_VAL;
}

// Without the display object the mode is 0, which matches none of the modes here, and the axis
// stands still.
int8_t CSimKora4Motion::GetMode() const
{
    return static_cast<int8_t>(ReadValue(kModesOfOperationDisplay, 0));
}

void CSimKora4Motion::Reset(uint64_t nowMicroseconds)
{
    m_time = nowMicroseconds;
    m_position = static_cast<double>(ReadValue(kPositionActual, 0));
    m_velocity = 0;
    m_target = static_cast<int64_t>(m_position);
    m_speed = 0;
    m_moving = false;
    m_halted = false;
    m_setPointAcknowledged = false;
    m_homingAttained = false;
    // With the remembered controlword at 0, a set-point bit in the next controlword counts as a
    // rising edge.
    m_controlword = 0;
    ShowActualValues();
}

void CSimKora4Motion::AdvanceTo(uint64_t nowMicroseconds, bool operationEnabled)
{
    const double seconds =
        nowMicroseconds > m_time ? static_cast<double>(nowMicroseconds - m_time) / kMicrosecondsPerSecond : 0;
    // The clock runs on even while the axis is halted or disabled, so that time is not made up as
    // a jump when movement resumes. An earlier time counts as no time.
    m_time = std::max(m_time, nowMicroseconds);
    m_velocity = 0;
    if (operationEnabled && !m_halted)
    {
        const int8_t mode = GetMode();
        if (mode == kProfilePositionMode && m_moving)
        {
            const double distance = static_cast<double>(m_target) - m_position;
            const double step = m_speed * seconds;
            // Landing exactly on the target prevents overshoot. At 400 units per second in steps
            // of 1 s, a move from 0 to 1000 passes 400 and 800, then ends at 1000 with velocity 0.
            if (std::fabs(distance) <= step)
            {
                m_position = static_cast<double>(m_target);
                m_moving = false;
            }
            else
            {
                m_position += distance > 0 ? step : -step;
                m_velocity = ToInt32(distance > 0 ? m_speed : -m_speed);
            }
        }
        else if (mode == kProfileVelocityMode)
        {
            // The target velocity in force until this request, limited by the maximal one.
            const double limit = GetVelocityLimit();
            const double velocity = std::clamp(static_cast<double>(ReadValue(kTargetVelocity, 0)), -limit, limit);
            m_position += velocity * seconds;
            m_velocity = ToInt32(velocity);
        }
    }
    ShowActualValues();
}

void CSimKora4Motion::ApplyControlword(uint16_t controlword, bool operationEnabled)
{
    // Only a rising edge starts something: 0x000F followed by 0x001F does, a repeated 0x001F does
    // not. The word is stored even when operation is disabled, so a bit held since then is no edge
    // later.
    const bool newSetPoint = (controlword & kNewSetPointBit) != 0 && (m_controlword & kNewSetPointBit) == 0;
    m_controlword = controlword;
    // Halt leaves the target and the moving flag alone, so clearing the bit continues the same
    // move.
    m_halted = (controlword & kHaltBit) != 0;
    if (!operationEnabled)
    {
        Stop();
        return;
    }
    const int8_t mode = GetMode();
    if (mode == kProfilePositionMode)
    {
        if (newSetPoint)
        {
            // A relative target counts from the target on the way, or from where the axis stands.
            const int64_t origin = m_moving ? m_target : static_cast<int64_t>(std::llround(m_position));
            // A relative 500 gives 1500 on the way to 1000, but 800 when standing at 300. The new
            // target replaces a running one at once.
            m_target = ((controlword & kRelativeBit) != 0 ? origin : 0) + ReadValue(kTargetPosition, 0);
            m_speed = std::min(static_cast<double>(ReadValue(kProfileVelocity, 0)), GetVelocityLimit());
            // A target equal to the position starts no move, so it counts as reached immediately.
            m_moving = static_cast<double>(m_target) != m_position;
            m_setPointAcknowledged = true;
        }
        else if ((controlword & kNewSetPointBit) == 0)
        {
            m_setPointAcknowledged = false;
        }
    }
    else if (mode == kHomingMode && newSetPoint)
    {
        // Homing takes no time: the axis simply adopts the home position. The attained flag then
        // stays until Reset; Stop does not clear it.
        m_position = static_cast<double>(ReadValue(m_homePositionIndex, 0));
        m_moving = false;
        m_homingAttained = true;
    }
    // No time passes here, but the velocity is worked out again and shown, so a start or a halt is
    // visible before the next time step.
    AdvanceTo(m_time, operationEnabled);
}

void CSimKora4Motion::Stop()
{
    m_moving = false;
    m_setPointAcknowledged = false;
    m_velocity = 0;
    ShowActualValues();
}

uint16_t CSimKora4Motion::GetStatusBits(bool operationEnabled) const
{
    if (!operationEnabled)
    {
        return 0;
    }
    const int8_t mode = GetMode();
    uint16_t bits = 0;
    // Target reached is missing only during an unhalted profile position move; a halted axis and
    // the other modes report it.
    if (!(mode == kProfilePositionMode && m_moving && !m_halted))
    {
        bits |= kTargetReachedBit;
    }
    if ((mode == kProfilePositionMode && m_setPointAcknowledged) || (mode == kHomingMode && m_homingAttained))
    {
        bits |= kSetPointAcknowledgeBit;
    }
    return bits;
}

void CSimKora4Motion::ShowActualValues()
{
    // Only the copy is rounded. Steps of 0.04 units would otherwise be lost each time instead of
    // adding up.
    WriteValue(kPositionActual, 0, ToInt32(m_position));
    WriteValue(kVelocityActual, 0, m_velocity);
    WriteValue(kVelocityAveraged, 1, m_velocity);
    WriteValue(kVelocityDemand, 0, m_velocity);
}
