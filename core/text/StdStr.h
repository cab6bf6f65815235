// CStdStr: the string type of the whole library, the standard string of 8-bit characters with
// construction from string-table ids, printf-style formatting, case-insensitive comparison,
// trimming and the substring helpers that names and messages need.
#pragma once

#include <cstdint>
#include <locale>
#include <string>

class CStdStr : public std::string
{
public:
    using std::string::basic_string;

    CStdStr() = default;
    // A pointer value below 0x10000 is not a text but a string-table id.
    CStdStr(const char* text);
    explicit CStdStr(unsigned int stringId);
    CStdStr(const std::string& text) : std::string(text) {}
    CStdStr(std::string&& text) : std::string(std::move(text)) {}

    // Formats with the C runtime's printf rules; "%I64i", "%I64u", "%I64X" ... name 64-bit
    // integers. Output beyond 43008 characters is cut.
    CStdStr& Format(const char* format, ...);

    int CompareNoCase(const char* text) const;

    CStdStr& TrimLeft();
    CStdStr& TrimLeft(const char* characterSet);
    CStdStr& TrimLeft(char character);
    CStdStr& TrimRight();
    CStdStr& TrimRight(const char* characterSet);
    CStdStr& Trim();

    CStdStr Left(int count) const;
    CStdStr Mid(int first, int count) const;
    CStdStr Right(int count) const;
    int Find(char character) const;
    int Find(const char* text) const;
    int ReverseFind(char character) const;
    CStdStr SpanIncluding(const char* characterSet) const;
    int Remove(char character);
    // In the classic locale (whose facet is looked up once), or in the given one.
    CStdStr& ToLower();
    CStdStr& ToLower(const std::locale& locale);

    // The largest output Format keeps, and the buffer sizes it tries before cutting.
    static constexpr int kMaxFormattedLength = 43008;
};

// Byte order over the shorter length, the shorter first when it is a prefix; case-sensitive.
struct CStdStrLess
{
    bool operator()(const CStdStr& left, const CStdStr& right) const;
};

int StringCompareNoCase(const char* first, const char* second);

// Formats into the destination with one text argument (the format names exactly one %s).
void FormatWithString(CStdStr& destination, const char* format, CStdStr value);

// Brings a UTF-16 text into the destination: each code unit below 0x100 becomes that byte; a
// text with any other code unit gives the empty string.
void AssignFromWideString(CStdStr& destination, const char16_t* text);
