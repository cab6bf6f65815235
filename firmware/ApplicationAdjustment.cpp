/*
 * Gives the default answers of the template provider: every lookup returns 0 and leaves the memory
 * file untouched, which a caller reads as nothing found unless a derived class overrides the
 * operation.
 */
#include "firmware/ApplicationAdjustment.h"

CApplicationAdjustment::~CApplicationAdjustment() = default;

int CApplicationAdjustment::GetDcfTemplate(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::GetDcfTemplateFromPackage(CStdStr, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::GetXmlTemplate(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::GetXmlTemplateFromPackage(CStdStr, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::GetXddTemplate(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::GetXddTemplateFromPackage(CStdStr, CMemFile*)
{
    return 0;
}

int CApplicationAdjustment::ReadDeviceDescription(CStdStr, CMemFile*)
{
    return 0;
}
