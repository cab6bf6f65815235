// The viewers' texts: UTF-8 where they are, else (as the library's other texts) Latin-1.
#pragma once

#include <QString>
#include <QStringDecoder>

#include <string>

inline QString ToViewerQString(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!decoder.hasError())
    {
        return decoded;
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
