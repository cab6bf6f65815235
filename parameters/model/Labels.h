// CLabels: the label and description texts of one object in several languages, answered for the
// current language with fallback to "en" and then "en-TT". A plain value, copied with its owner.
#pragma once

#include "core/text/StdStr.h"

#include <map>

class CArchive;

class CLabels
{
public:
    using TextMap = std::map<CStdStr, CStdStr, CStdStrLess>;

    CLabels();
    CLabels(const CLabels& other) = default;
    CLabels& operator=(const CLabels& other) = default;
    CLabels(CLabels&& other) = default;
    CLabels& operator=(CLabels&& other) = default;
    virtual ~CLabels() = default;

    void CopyFrom(const CLabels& other);
    void RemoveAll();
    void SetLanguage(const CStdStr& language);
    const CStdStr& GetLanguage() const { return m_language; }

    // With knownLanguagesOnly, a language other than the current one, "en" and "en-TT" is ignored.
    int SetLabel(const CStdStr& language, const CStdStr& text, int knownLanguagesOnly);
    int SetDescription(const CStdStr& language, const CStdStr& text, int knownLanguagesOnly);
    CStdStr FindLabel(const CStdStr& language) const;
    CStdStr FindDescription(const CStdStr& language) const;
    CStdStr GetLabel() const;
    CStdStr GetDescription() const;
    // Keeps the text of the given language, else the English one, else the "en-TT" one.
    int PruneLanguages(const CStdStr& language);
    int AppendToLabels(const CStdStr& suffix);
    // Loading keeps only the stored current language, "en" and "en-TT".
    void Serialize(CArchive& archive);

    const TextMap& GetLabels() const { return m_labels; }
    const TextMap& GetDescriptions() const { return m_descriptions; }

private:
    bool IsKnownLanguage(const CStdStr& language) const;
    CStdStr FindWithFallback(const TextMap& map) const;
    bool Prune(TextMap& map, const CStdStr& language) const;
    void SerializeMap(CArchive& archive, TextMap& map);

    TextMap m_labels;
    TextMap m_descriptions;
    CStdStr m_language;
    CStdStr m_fallbackLanguage;
    CStdStr m_secondFallbackLanguage;
};
