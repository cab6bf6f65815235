// A message service for the questions of the safe-state checks: it answers them in turn, and
// before an answer a step may change the device (the user setting the inputs). Unscripted
// questions are answered 0, as when no box can be shown. While it lives it is the service in
// place; it is thread-safe, for questions from a job's worker.
#pragma once

#include "core/platform/MessageService.h"

#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CAnsweringService : public CMessageService
{
public:
    CAnsweringService() : m_previous(SetMessageService(this)) {}
    ~CAnsweringService() override { SetMessageService(m_previous); }
    CAnsweringService(const CAnsweringService&) = delete;
    CAnsweringService& operator=(const CAnsweringService&) = delete;

    void Answer(int answer, std::function<void()> step = {})
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.emplace_back(answer, std::move(step));
    }

    std::vector<SMessage> Shown() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

    int Show(const SMessage& message) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.push_back(message);
        if (m_answers.empty())
        {
            return 0;
        }
        auto [answer, step] = std::move(m_answers.front());
        m_answers.pop_front();
        if (step)
        {
            step();
        }
        return answer;
    }

private:
    CMessageService* m_previous;
    mutable std::mutex m_mutex;
    std::vector<SMessage> m_shown;
    std::deque<std::pair<int, std::function<void()>>> m_answers;
};

