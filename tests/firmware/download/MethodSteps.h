// The step records of a download method as texts, and a callback that acts when the download of
// the static blocks begins (to ask for a stop there, as deleting the manager does).
#pragma once

#include "firmware/download/FirmwareDownloadMethod.h"
#include "tests/firmware/download/DownloadDoubles.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The ended steps in the order of their ids, "+" or "-" for the outcome before each text.
inline std::vector<std::string> EndedStepTexts(const CFirmwareDownloadMethod& method)
{
    std::vector<std::string> texts;
    CStdStr text;
    int success = 0;
    for (int id = 1; method.FindEndedStep(id, text, success); ++id)
    {
        texts.push_back(std::string(success ? "+" : "-") + text.c_str());
    }
    return texts;
}

inline std::vector<std::string> StartedStepTexts(const CFirmwareDownloadMethod& method)
{
    std::vector<std::string> texts;
    CStdStr text;
    for (int id = 1; method.FindStartedStep(id, text); ++id)
    {
        texts.emplace_back(text.c_str());
    }
    return texts;
}

// Runs the action when the method's download of the static blocks begins.
class CAtStaticBlocks : public CRecordingCallback
{
public:
    CAtStaticBlocks(const CFirmwareDownloadMethod& method, std::function<void()> action)
        : m_method(method), m_action(std::move(action))
    {
    }

    int OnStepStarted(int stepId) override
    {
        CStdStr text;
        if (m_method.FindStartedStep(stepId, text) && text.find("Static Block") != std::string::npos)
        {
            m_action();
        }
        return CRecordingCallback::OnStepStarted(stepId);
    }

private:
    const CFirmwareDownloadMethod& m_method;
    std::function<void()> m_action;
};
