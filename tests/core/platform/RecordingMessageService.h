// A message service for tests: records every message and answers OK, or the answer the test sets. While it is alive it is the
// service in place; its destructor puts the previous one back.
#pragma once

#include "core/platform/MessageService.h"

#include <mutex>
#include <vector>

class CRecordingMessageService : public CMessageService
{
public:
    static constexpr int kAnswer = 1;

    CRecordingMessageService() : m_previous(SetMessageService(this)) {}
    ~CRecordingMessageService() override { SetMessageService(m_previous); }
    CRecordingMessageService(const CRecordingMessageService&) = delete;
    CRecordingMessageService& operator=(const CRecordingMessageService&) = delete;

    // The messages shown so far, oldest first.
    std::vector<SMessage> GetShown() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

    int Show(const SMessage& message) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(message);
        return m_answer;
    }

    void SetAnswer(int answer)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = answer;
    }

private:
    CMessageService* m_previous;
    mutable std::mutex m_mutex;
    std::vector<SMessage> m_shown;
    int m_answer = kAnswer;
};
