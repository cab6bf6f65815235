/*
 * Keeps each stamp as one whole time but changes it by halves: a setter takes the date from one
 * time and the time of day from another and merges them through CombineInto. From a stored 3 May
 * 14:20:35, a time of 09:05:50 gives 3 May 09:05:00, and a date of 7 June then gives 7 June
 * 09:05:00.
 */
#include "exportimport/formats/FileInfo.h"

#include "core/text/DvxDataConversion.h"

#include <ctime>

namespace
{
// Keeps the stored value when the combination cannot be represented.
void CombineInto(int64_t* stored, int64_t dateFrom, int64_t timeFrom, bool withSeconds)
{
    int64_t combined = 0;
    if (CombineLocalDateAndTime(dateFrom, timeFrom, withSeconds, &combined))
    {
        *stored = combined;
    }
}
}

// ModificationTime copies CreationTime, so CreationTime must stay declared before it: members are
// initialized in the order of their declaration.
CFileInfo::CFileInfo() : EDSVersion("0.0"), CreationTime(std::time(nullptr)), ModificationTime(CreationTime) {}

CFileInfo::~CFileInfo() = default;

void CFileInfo::SetFileName(CStdStr name)
{
    FileName = std::move(name);
}

void CFileInfo::SetDescription(CStdStr description)
{
    Description = std::move(description);
}

void CFileInfo::SetEdsVersion(CStdStr version)
{
    EDSVersion = std::move(version);
}

void CFileInfo::SetCreatedBy(CStdStr author)
{
    CreatedBy = std::move(author);
}

void CFileInfo::SetModifiedBy(CStdStr author)
{
    ModifiedBy = std::move(author);
}

void CFileInfo::SetCreationTime(const int64_t* time)
{
    if (time != nullptr)
    {
        CombineInto(&CreationTime, CreationTime, *time, false);
    }
}

void CFileInfo::SetCreationDate(const int64_t* time)
{
    if (time != nullptr)
    {
        CombineInto(&CreationTime, *time, CreationTime, true);
    }
}

void CFileInfo::SetModificationTime(const int64_t* time)
{
    if (time != nullptr)
    {
        CombineInto(&ModificationTime, ModificationTime, *time, false);
    }
}

void CFileInfo::SetModificationDate(const int64_t* time)
{
    if (time != nullptr)
    {
        CombineInto(&ModificationTime, *time, ModificationTime, true);
    }
}
