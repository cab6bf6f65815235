#include "exportimport/engine/exceptions/Kora4MotorSensorParameterException.h"

#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"

namespace
{
constexpr const char* kSecondWordMissingText = "The file gives the axis configuration without its second word";
constexpr const char* kPlaceholderRefusedText = "The drive refused the placeholder of the second axis word";
} // namespace

CKora4MotorSensorParameterException::CKora4MotorSensorParameterException()
    : CMotorSensorParameterException(false, {k3020Sub1, k3241Sub1, k3241Sub2, k3241Sub3, k3241Sub4, k3241Sub5},
                                     {k6080, k607F, k6081, k6099Sub1, k6099Sub2, k30E0Sub1, k60B1, k60C5, k6083,
                                      k6084, k6085, k609A})
{
}

int CKora4MotorSensorParameterException::Reset()
{
    m_byte2011 = kNotRead;
    m_byte2EC9 = kNotRead;
    return CMotorSensorParameterException::Reset();
}

uint8_t CKora4MotorSensorParameterException::ReadDeviceByte(uint16_t index, uint8_t subIndex, uint8_t& cache)
{
    uint8_t value = 0;
    if (cache == kNotRead && m_wrapper != nullptr && m_wrapper->ReadObjectData(index, subIndex, &value, 1, nullptr))
    {
        cache = value;
    }
    return cache;
}

int CKora4MotorSensorParameterException::WriteSecondWordPlaceholder(SRun& run, const SAxisWord& word)
{
    // A word that is there but cannot be read is reported when phase 3 refuses to write it.
    if (!word.readable)
    {
        return 0;
    }
    if (word.value == 1 || run.runFlag.load() == 0 || WriteAxisWord(run, 1, 1, false, false))
    {
        return 1;
    }
    // The drive refused the 1: fine when it has no use for the word, or when it takes the word as it is.
    if (ReadDeviceByte(0x2011, 0, m_byte2011) == 0 || ReadDeviceByte(0x2EC9, 0x0A, m_byte2EC9) == 1)
    {
        return 1;
    }
    if (ReadDeviceByte(0x2011, 0, m_byte2011) == 0)
    {
        ReportSecondWord(ErrorCode::kCommandFailed, kPlaceholderRefusedText);
        return 0;
    }
    uint32_t defaultValue = 0;
    if (!ReadDefaultWord(1, &defaultValue))
    {
        defaultValue = 0;
    }
    return defaultValue == word.value || WriteAxisWord(run, 1, defaultValue, false) ? 1 : 0;
}

void CKora4MotorSensorParameterException::ReportSecondWord(uint32_t code, const char* text)
{
    if (m_report != nullptr)
    {
        m_report->AddObjectError(CParameterDevice::kObjectErrorWriting, 0x3000, 2, CStdStr(), CStdStr(), code,
                                 CStdStr(text));
    }
}

int CKora4MotorSensorParameterException::WritePlaceholders(SRun& run, const AxisWords& words)
{
    // A file without the axis configuration leaves the drive's as it is.
    if (!words[0].claimed && !words[1].claimed && !words[2].claimed)
    {
        return 1;
    }
    int result = 1;
    if (words[0].readable && words[0].value != 0 && !WriteAxisWord(run, 0, 0, false))
    {
        result = 0;
    }
    // The first or third word cannot configure the axis without the second.
    if (!words[1].claimed)
    {
        ReportSecondWord(ErrorCode::kBadParameter, kSecondWordMissingText);
        result = 0;
    }
    else if (!WriteSecondWordPlaceholder(run, words[1]))
    {
        result = 0;
    }
    if (words[2].readable && !WriteAxisWord(run, 2, 0, false))
    {
        result = 0;
    }
    return result;
}
