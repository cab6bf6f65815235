/*
 * Fills the list with owned deep copies: CopyFrom empties it and passes each source recorder
 * through AddCopy, whose returned pointer stays valid as the list grows, until RemoveAll.
 */
#include "parameters/description/DataRecorderList.h"

#include "parameters/description/DataRecorder.h"

CDataRecorderList::CDataRecorderList() = default;

CDataRecorderList::~CDataRecorderList() = default;

void CDataRecorderList::CopyFrom(const CDataRecorderList& other)
{
    // Without this test RemoveAll would destroy the recorders that the loop is about to copy.
    if (&other == this)
    {
        return;
    }
    RemoveAll();
    for (const auto& recorder : other.m_recorders)
    {
        AddCopy(*recorder);
    }
}

CDataRecorder* CDataRecorderList::AddCopy(const CDataRecorder& recorder)
{
    auto copy = std::make_unique<CDataRecorder>();
    copy->CopyFrom(recorder);
    m_recorders.push_back(std::move(copy));
    return m_recorders.back().get();
}

void CDataRecorderList::RemoveAll()
{
    m_recorders.clear();
}
