/*
 * Stands in for the installed message kit, answering from a queue and recording requests, with one
 * mutex guarding both.
 */
#include "api/ScriptedMessageKit.h"

// Nested kits must be destroyed in reverse order, because each destructor reinstalls the kit it
// found here.
CScriptedMessageKit::CScriptedMessageKit() : m_previous(SetMessageKit(this))
{
}

CScriptedMessageKit::~CScriptedMessageKit()
{
    SetMessageKit(m_previous);
}

void CScriptedMessageKit::AddAnswer(int buttonId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(buttonId);
}

std::vector<SMessageBoxRequest> CScriptedMessageKit::GetShown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

int CScriptedMessageKit::Show(const SMessageBoxRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back(request);
    if (m_answers.empty())
    {
        return GetSafeMessageAnswer(request.buttons);
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
