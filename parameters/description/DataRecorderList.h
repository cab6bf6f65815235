// CDataRecorderList: the data recorders of a device description (its dataRecorderList), in
// document order. Each recorder is an owned deep copy that binds its own links.
#pragma once

#include <memory>
#include <vector>

class CDataRecorder;

class CDataRecorderList
{
public:
    CDataRecorderList();
    virtual ~CDataRecorderList();
    CDataRecorderList(const CDataRecorderList&) = delete;
    CDataRecorderList& operator=(const CDataRecorderList&) = delete;

    // Deep copies of the other list's recorders, in order; nothing when other is this list.
    void CopyFrom(const CDataRecorderList& other);
    // Appends a copy of the recorder (CDataRecorder::CopyFrom, which binds the copy).
    CDataRecorder* AddCopy(const CDataRecorder& recorder);
    void RemoveAll();

    const std::vector<std::unique_ptr<CDataRecorder>>& GetRecorders() const { return m_recorders; }

private:
    std::vector<std::unique_ptr<CDataRecorder>> m_recorders;
};
