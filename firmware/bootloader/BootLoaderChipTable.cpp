/*
 * Finds the name and the free RAM address of a chip from the product id its boot loader reports.
 * The table is constant and is scanned row by row up to a closing row with id 0, so its order
 * matters only in that this row comes last. The pointer handed out leads into the table itself and
 * stays valid for the whole run of the program.
 */
#include "firmware/bootloader/BootLoaderChipTable.h"

namespace
{
// Searched from the first row; the row with product id 0 ends it.
constexpr SChipDescription kChips[] = {
    {0x440, "STM32F030x8/F05xxx", 0x20001000},
    {0x442, "STM32F030xC/F09xxx", 0x20001800},
    {0x444, "STM32F03xx4/6", 0x20001000},
    {0x445, "STM32F04xxx/F070x6", 0x20001800},
    {0x448, "STM32F070xB/F071xx/F72xx", 0x20001800},
    {0x412, "STM32F10xxx Low-density", 0x20000200},
    {0x410, "STM32F10xxx Medium-density", 0x20000200},
    {0x414, "STM32F10xxx High-density", 0x20000200},
    {0x420, "STM32F10xxx Medium-density VL", 0x20000200},
    {0x428, "STM32F10xxx High-density VL", 0x20000200},
    {0x418, "STM32F105xx/F107xx", 0x20000200},
    {0x430, "STM32F10xxx XL-density", 0x20000800},
    {0x411, "STM32F2xxxx", 0x20002000},
    {0x432, "STM32F373xx/F378xx", 0x20001400},
    {0x422, "STM32F302xB(C)/F303xB(C)/F358xx", 0x20001400},
    {0x439, "STM32F301xx/F302x4(6/8)/F318xx", 0x20001800},
    {0x438, "STM32F303x4(6/8)/F334xx/F328xx", 0x20001800},
    {0x446, "STM32F302xD(E)/F303xD(E)/F398xx", 0x20001800},
    {0x413, "STM32F40xxx/41xxx", 0x20002000},
    {0x419, "STM32F42xxx/43xxx", 0x20002000},
    {0x423, "STM32F401xB(C)", 0x20003000},
    {0x433, "STM32F401xD(E)", 0x20003000},
    {0x458, "STM32F410xx", 0x20003000},
    {0x431, "STM32F411xx", 0x20003000},
    {0x421, "STM32F446xx", 0x20003000},
    {0x434, "STM32F469xx", 0x20003000},
    {0x452, "STM32F72xxx/73xxx", 0x20004000},
    {0x449, "STM32F74xxx/75xxx", 0x20004000},
    {0x451, "STM32F76xxx/77xxx", 0x20004000},
    {0x425, "STM32L031xx/041xx", 0x20001000},
    {0x417, "STM32L05xxx/06xxx", 0x20001000},
    {0x447, "STM32L07xxx/08xxx", 0x20002000},
    {0x416, "STM32L1xxx6(8/B)", 0x20000800},
    {0x429, "STM32L1xxx6(8/B)A", 0x20001000},
    {0x427, "STM32L1xxxC", 0x20001000},
    {0x436, "STM32L1xxxD", 0x20001000},
    {0x437, "STM32L1xxxE", 0x20001000},
    {0x415, "STM32L476xx/486xx", 0x20003100},
    {0x435, "STM32L43xxx/44xxx", 0x20003100},
    {0x461, "STM32L496xx/4A6xx", 0x20003100},
    {0x641, "Medium_Density PL", 0x20000200},
    {0x9A8, "STM32W-128K", 0x20000200},
    {0x9B0, "STM32W-256K", 0x20000200},
    {0, "", 0},
};
} // namespace

const SChipDescription* FindChipDescription(uint16_t productId)
{
    // The closing row is tested before the comparison, so id 0 ends the search without a match and
    // an unknown id runs through to null. A new chip must therefore stand above that row, or it is
    // not found.
    for (const SChipDescription* chip = kChips; chip->productId != 0; ++chip)
    {
        // For 0x413 the scan stops at the STM32F40xxx/41xxx row, whose ramStart is 0x20002000.
        // Were an id listed twice, the first row would win.
        if (chip->productId == productId)
        {
            return chip;
        }
    }
    return nullptr;
}
