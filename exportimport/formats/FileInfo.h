// CFileInfo: the file header of a parameter file ([FileInfo] of a DCF, the file header of an XDC):
// who made and changed the file and when, its name, description and format version.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CFileInfo
{
public:
    CFileInfo();
    virtual ~CFileInfo();

    void SetFileName(CStdStr name);
    void SetDescription(CStdStr description);
    void SetEdsVersion(CStdStr version);
    void SetCreatedBy(CStdStr author);
    void SetModifiedBy(CStdStr author);
    // The stored date with the hour and minute of the time, second 0; null changes nothing.
    void SetCreationTime(const int64_t* time);
    // The date of the time with the stored hour, minute and second; null changes nothing.
    void SetCreationDate(const int64_t* time);
    void SetModificationTime(const int64_t* time);
    void SetModificationDate(const int64_t* time);

    uint8_t FileRevision = 0;
    uint8_t FileVersion = 0;
    CStdStr CreatedBy;
    CStdStr Description;
    CStdStr EDSVersion;
    CStdStr FileName;
    CStdStr ModifiedBy;
    // Seconds since 1970, shown and read in local time.
    int64_t CreationTime;
    int64_t ModificationTime;
};
