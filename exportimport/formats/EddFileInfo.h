// CEddFileInfo: the file header of the XML profile parameter files: who made the file, its name
// and when it was made.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CEddFileInfo
{
public:
    CEddFileInfo();
    virtual ~CEddFileInfo();

    void SetFileCreator(CStdStr creator);
    void SetFileName(CStdStr name);
    // The date of the time with the stored hour, minute and second; null changes nothing.
    void SetCreationDate(const int64_t* time);

    CStdStr FileCreator;
    CStdStr FileName;
    // Seconds since 1970, shown and read in local time.
    int64_t CreationTime;
};
