/*
 * Starts a header at the current time and lets the date be replaced alone: the stored time of day
 * is carried over, and a failed combination leaves CreationTime unchanged.
 */
#include "exportimport/formats/EddFileInfo.h"

#include "core/text/DvxDataConversion.h"

#include <ctime>

CEddFileInfo::CEddFileInfo() : CreationTime(std::time(nullptr)) {}

CEddFileInfo::~CEddFileInfo() = default;

void CEddFileInfo::SetFileCreator(CStdStr creator)
{
    FileCreator = std::move(creator);
}

void CEddFileInfo::SetFileName(CStdStr name)
{
    FileName = std::move(name);
}

void CEddFileInfo::SetCreationDate(const int64_t* time)
{
    int64_t combined = 0;
    if (time != nullptr && CombineLocalDateAndTime(*time, CreationTime, true, &combined))
    {
        CreationTime = combined;
    }
}
