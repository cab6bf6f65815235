#include "ui_qt/DialogUnits.h"

#include "api/ui/DialogTemplate.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <cmath>

namespace
{
// Point sizes become pixels at the 96 dots per inch the templates were drawn for, not at the
// screen's, so that a window looks the same on every screen.
constexpr int kTemplateDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

int MulDiv(int number, int numerator, int denominator)
{
    return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}
}

CDialogUnits::CDialogUnits(const SDialogTemplate& dialogTemplate)
{
    const QString family = QString::fromLatin1(dialogTemplate.fontName != nullptr ? dialogTemplate.fontName : "");
    m_font = QFont(QFontDatabase::hasFamily(family) ? family : QString::fromLatin1(kFallbackFamily));
    m_font.setPixelSize(std::max(1, MulDiv(dialogTemplate.pointSize > 0 ? dialogTemplate.pointSize : 8,
                                           kTemplateDotsPerInch, kPointsPerInch)));
    const QFontMetrics metrics(m_font);
    // The average width over the 52 letters, rounded to the nearest pixel.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

const QFont& CDialogUnits::GetFont() const
{
    return m_font;
}

int CDialogUnits::ToPixelsX(int units) const
{
    return MulDiv(units, m_baseX, 4);
}

int CDialogUnits::ToPixelsY(int units) const
{
    return MulDiv(units, m_baseY, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int width, int height) const
{
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}
