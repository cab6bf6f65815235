/*
 * Hands the timing thread's milliseconds to the download method: a per mille of 2500000 reports
 * 2500 units.
 */
#include "firmware/flash/MethodProgressBudget.h"

#include "firmware/download/FirmwareDownloadMethod.h"

void CMethodProgressBudget::SetAccountedTime(uint32_t milliseconds)
{
    m_method.AddDone(milliseconds);
}

void CMethodProgressBudget::ReportProgress(uint32_t perMille)
{
    m_method.ReportProgress(perMille / 1000);
}
