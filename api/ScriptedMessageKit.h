// A message kit for tests and scripted hosts: answers each message with the next answer of its
// script (the safe choice once the script is used up) and records every message shown. While it
// is alive it is the installed kit; its destructor puts the previous kit back.
#pragma once

#include "api/MessageKit.h"

#include <deque>
#include <mutex>
#include <vector>

class CScriptedMessageKit : public CMessageKit
{
public:
    CScriptedMessageKit();
    ~CScriptedMessageKit() override;

    CScriptedMessageKit(const CScriptedMessageKit&) = delete;
    CScriptedMessageKit& operator=(const CScriptedMessageKit&) = delete;

    // Queues the answer (a button id) for a later message.
    void AddAnswer(int buttonId);
    // The messages shown so far, oldest first.
    std::vector<SMessageBoxRequest> GetShown() const;

    int Show(const SMessageBoxRequest& request) override;

private:
    CMessageKit* m_previous;
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<SMessageBoxRequest> m_shown;
};
