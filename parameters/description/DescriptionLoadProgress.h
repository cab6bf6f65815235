// CDescriptionLoadProgress: the progress target that loading a device description reports to: a
// caption and the detail text that the section readers replace before each progress step, and
// the progress messages (1125 caption set, 1126 detail set, 1127 total in lParam, 1128 step with
// the position in wParam). The reader only calls it and never waits for it.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

class CDescriptionLoadProgress
{
public:
    CDescriptionLoadProgress() = default;
    virtual ~CDescriptionLoadProgress() = default;

    void SetCaptionText(CStdStr text) { m_caption = std::move(text); }
    void SetDetailText(CStdStr text) { m_detail = std::move(text); }
    const CStdStr& GetCaptionText() const { return m_caption; }
    const CStdStr& GetDetailText() const { return m_detail; }
    // Called on the reader's thread; must not block. Does nothing here.
    virtual void Post(uint32_t message, uint32_t wParam, int32_t lParam)
    {
        (void)message;
        (void)wParam;
        (void)lParam;
    }

private:
    CStdStr m_caption;
    CStdStr m_detail;
};
