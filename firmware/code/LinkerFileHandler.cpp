/*
 * Default bodies that let a derived handler override just the operations it supports; output
 * arguments are left untouched.
 */
#include "firmware/code/LinkerFileHandler.h"

bool CLinkerFileHandler::Parse()
{
    return false;
}

bool CLinkerFileHandler::ParseFile(const CStdStr&)
{
    return false;
}

uint32_t CLinkerFileHandler::GetSectionCount() const
{
    return 0;
}

bool CLinkerFileHandler::GetSection(uint32_t, CStdStr&, CStdStr&, uint32_t&, const uint8_t*&, uint32_t&, int) const
{
    return false;
}
