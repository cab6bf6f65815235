// The library's texts are strings of 8-bit characters, each its own code point (as the library
// reads wide texts), so they pass to Qt and back as Latin-1; a typed character beyond it becomes "?".
#pragma once

#include <QString>

#include <string>

inline QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLibraryText(const QString& text)
{
    return text.toLatin1().toStdString();
}
