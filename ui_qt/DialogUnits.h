// CDialogUnits: the font of a dialog and its dialog units. A horizontal dialog unit is a quarter
// of the font's average character width, a vertical one an eighth of its height, so that a
// template keeps its proportions whatever font shows it.
#pragma once

#include <QFont>
#include <QRect>

struct SDialogTemplate;

class CDialogUnits
{
public:
    explicit CDialogUnits(const SDialogTemplate& dialogTemplate);

    const QFont& GetFont() const;
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;

    // The family that stands in for a template's font that is not installed: the Windows dialog
    // fonts never are, and a fixed family keeps every window the same from machine to machine.
    static constexpr const char* kFallbackFamily = "DejaVu Sans";

private:
    QFont m_font;
    // Average character width and character height of the font, in pixels.
    int m_baseX = 0;
    int m_baseY = 0;
};
