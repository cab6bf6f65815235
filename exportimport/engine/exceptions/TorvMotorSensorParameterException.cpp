/*
 * Sets up the shared motor and sensor rule with the Torv object list and supplies its placeholder
 * phase from a small table.
 */
#include "exportimport/engine/exceptions/TorvMotorSensorParameterException.h"

CTorvMotorSensorParameterException::CTorvMotorSensorParameterException()
    : CMotorSensorParameterException(false, {},
                                     {k6080, k607F, k6081, k6099Sub1, k6099Sub2, k60B1, k60C5, k6083, k6084, k6085,
                                      k609A})
{
}

int CTorvMotorSensorParameterException::WritePlaceholders(SRun& run, const AxisWords& words)
{
    struct SPlaceholder
    {
        uint32_t value;
        bool always;
    };
    // One row for each axis word, in word order. A second word of 0x00050011 in the file is
    // skipped, while a third word of 0x00000050 is still written.
    constexpr SPlaceholder kPlaceholders[] = {{0xF0000000, false}, {0x00050011, false}, {0x00000050, true}};
    int result = 1;
    for (int word = 0; word < 3; ++word)
    {
        const SPlaceholder& placeholder = kPlaceholders[word];
        if (words[word].readable && (placeholder.always || words[word].value != placeholder.value) &&
            !WriteAxisWord(run, word, placeholder.value, false))
        {
            // The remaining words are still tried after a failure.
            result = 0;
        }
    }
    return result;
}
