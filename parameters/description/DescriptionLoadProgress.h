// CDescriptionLoadProgress: the progress target that loading a device description reports to: a
// caption and the detail text that the section readers replace before each progress step.
#pragma once

#include "core/text/StdStr.h"

class CDescriptionLoadProgress
{
public:
    CDescriptionLoadProgress() = default;
    virtual ~CDescriptionLoadProgress() = default;

    void SetCaptionText(CStdStr text) { m_caption = std::move(text); }
    void SetDetailText(CStdStr text) { m_detail = std::move(text); }
    const CStdStr& GetCaptionText() const { return m_caption; }
    const CStdStr& GetDetailText() const { return m_detail; }

private:
    CStdStr m_caption;
    CStdStr m_detail;
};
