/*
 * Keeps labels and descriptions by language and answers with the first non-empty text among the
 * current language, "en" and "en-TT". The same three languages decide which texts a load keeps and
 * which ones the setters accept when asked to be strict. SetLanguage therefore has to come before
 * strict setters and lookups; a load brings its own language. Pruning drops fallback texts that a
 * better one makes needless.
 */
#include "parameters/model/Labels.h"

#include "core/archive/Archive.h"

// Made with their lengths: labels are made by the thousand while a description loads.
CLabels::CLabels() : m_fallbackLanguage("en", 2), m_secondFallbackLanguage("en-TT", 5)
{
}

void CLabels::CopyFrom(const CLabels& other)
{
    // The fallback languages are not copied: the constructor gives every object the same two.
    m_language = other.m_language;
    m_labels = other.m_labels;
    m_descriptions = other.m_descriptions;
}

void CLabels::RemoveAll()
{
    m_labels.clear();
    m_descriptions.clear();
    m_language.clear();
}

void CLabels::SetLanguage(const CStdStr& language)
{
    m_language = language;
}

bool CLabels::IsKnownLanguage(const CStdStr& language) const
{
    return language == m_language || language == m_fallbackLanguage || language == m_secondFallbackLanguage;
}

int CLabels::SetLabel(const CStdStr& language, const CStdStr& text, int knownLanguagesOnly)
{
    if (!knownLanguagesOnly || IsKnownLanguage(language))
    {
        m_labels[language] = text;
    }
    return 1;
}

int CLabels::SetDescription(const CStdStr& language, const CStdStr& text, int knownLanguagesOnly)
{
    if (!knownLanguagesOnly || IsKnownLanguage(language))
    {
        m_descriptions[language] = text;
    }
    return 1;
}

namespace
{
CStdStr Find(const CLabels::TextMap& map, const CStdStr& language)
{
    const auto found = map.find(language);
    return found == map.end() ? CStdStr() : found->second;
}
}

CStdStr CLabels::FindLabel(const CStdStr& language) const
{
    return Find(m_labels, language);
}

CStdStr CLabels::FindDescription(const CStdStr& language) const
{
    return Find(m_descriptions, language);
}

CStdStr CLabels::FindWithFallback(const TextMap& map) const
{
    for (const CStdStr* language : {&m_language, &m_fallbackLanguage, &m_secondFallbackLanguage})
    {
        CStdStr text = Find(map, *language);
        // An empty text counts as missing, so an empty "de" label still lets the "en" one through.
        if (!text.empty())
        {
            return text;
        }
    }
    return CStdStr();
}

CStdStr CLabels::GetLabel() const
{
    return FindWithFallback(m_labels);
}

CStdStr CLabels::GetDescription() const
{
    return FindWithFallback(m_descriptions);
}

bool CLabels::Prune(TextMap& map, const CStdStr& language) const
{
    // A single text (as most elements have) is kept: it is the wanted one, or the English one, or
    // neither, and then nothing is taken away either.
    if (map.size() <= 1)
    {
        // With "de" wanted, a lone "de" or "en" text answers true, a lone "fr" or "en-TT" text
        // false, and an empty map false.
        return map.size() == 1 && (map.begin()->first == language || map.begin()->first == m_fallbackLanguage);
    }
    if (map.count(language) != 0)
    {
        for (const CStdStr* fallback : {&m_fallbackLanguage, &m_secondFallbackLanguage})
        {
            // The wanted language may itself be a fallback: for "en" only "en-TT" goes. Texts in
            // other languages, such as "fr", stay.
            if (*fallback != language)
            {
                map.erase(*fallback);
            }
        }
        return true;
    }
    if (map.count(m_fallbackLanguage) != 0)
    {
        map.erase(m_secondFallbackLanguage);
        return true;
    }
    return false;
}

int CLabels::PruneLanguages(const CStdStr& language)
{
    // Both run before the answers are joined; a || of the calls would skip the descriptions once
    // the labels said true.
    const bool labels = Prune(m_labels, language);
    const bool descriptions = Prune(m_descriptions, language);
    return (labels || descriptions) ? 1 : 0;
}

int CLabels::AppendToLabels(const CStdStr& suffix)
{
    for (auto& label : m_labels)
    {
        label.second += suffix;
    }
    return 1;
}

void CLabels::SerializeMap(CArchive& archive, TextMap& map)
{
    if (archive.IsStoring())
    {
        archive << static_cast<uint32_t>(map.size());
        for (const auto& [language, text] : map)
        {
            archive << language << text;
        }
        return;
    }
    // Each pair holds at least its two one-byte length prefixes.
    const uint32_t count = archive.ReadElementCount(2);
    for (uint32_t i = 0; i < count; ++i)
    {
        CStdStr language;
        CStdStr text;
        archive >> language >> text;
        // Both texts are read in any case, to keep the archive position right; a pair in an
        // unknown language is then dropped.
        if (IsKnownLanguage(language))
        {
            map[language] = text;
        }
    }
}

void CLabels::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_language;
    }
    else
    {
        RemoveAll();
        // Has to be loaded before the maps, because SerializeMap filters by it.
        archive >> m_language;
    }
    try
    {
        SerializeMap(archive, m_labels);
        SerializeMap(archive, m_descriptions);
    }
    catch (...)
    {
        if (archive.IsLoading())
        {
            RemoveAll();  // never half filled
        }
        throw;
    }
}
