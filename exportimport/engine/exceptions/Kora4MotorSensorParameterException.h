// CKora4MotorSensorParameterException: the motor and sensor rule of the Kora4 and Quel drives.
// Its first phase clears the first and third axis words and sets the second to 1; a drive that
// refuses the 1 is left alone when its configuration objects show that it cannot take it, and is
// otherwise given the word's default value. A file without any axis word leaves the axis
// configuration as it is; one with the first or third word but not the second fails with that
// word reported. The objects of 0x3241 are claimed and never written.
#pragma once

#include "exportimport/engine/exceptions/MotorSensorParameterException.h"

#include <cstdint>

class CKora4MotorSensorParameterException : public CMotorSensorParameterException
{
public:
    CKora4MotorSensorParameterException();

    // Also forgets the device's bytes read in the last run.
    int Reset() override;

protected:
    int WritePlaceholders(SRun& run, const AxisWords& words) override;

private:
    static constexpr uint8_t kNotRead = 255;

    // The placeholder of the second word.
    int WriteSecondWordPlaceholder(SRun& run, const SAxisWord& word);
    // An object error of 0x3000 sub 2 with the code and text.
    void ReportSecondWord(uint32_t code, const char* text);
    // The device's byte of the object, read into the cache while it holds kNotRead; a failed read
    // leaves kNotRead.
    uint8_t ReadDeviceByte(uint16_t index, uint8_t subIndex, uint8_t& cache);

    // The device's bytes of 0x2011 sub 0 and 0x2EC9 sub 0x0A.
    uint8_t m_byte2011 = kNotRead;
    uint8_t m_byte2EC9 = kNotRead;
};
