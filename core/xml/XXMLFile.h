// CXXMLFile: a small XML tree that is only built and written, never parsed. The layers describe
// their commands and parameters with it; its writer has a compact layout of its own that callers
// hand on unchanged.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/text/StdStr.h"

class CXXMLFile
{
public:
    // A node of the tree: an element (a CElement), a text or a comment.
    class CElementPart
    {
    public:
        enum EKind
        {
            kElement = 0,
            kText = 1,
            kComment = 2,
        };

        CElementPart(EKind kind, CStdStr name) : m_name(std::move(name)), m_kind(kind) {}
        virtual ~CElementPart() = default;
        CElementPart(const CElementPart&) = delete;
        CElementPart& operator=(const CElementPart&) = delete;

        void SetName(CStdStr name) { m_name = std::move(name); }
        const CStdStr& GetName() const { return m_name; }
        EKind GetKind() const { return m_kind; }

    private:
        CStdStr m_name;
        EKind m_kind;
    };

    class CElement : public CElementPart
    {
    public:
        explicit CElement(CStdStr name = CStdStr()) : CElementPart(kElement, std::move(name)) {}

        // A new element appended as the last child of the parent; null when the parent is no
        // element. The parent owns it.
        static CElement* AddChildElement(CElementPart* parent);
        // Appends the part as the last child and takes it over.
        void AppendChild(std::unique_ptr<CElementPart> part);
        void SetAttribute(CStdStr name, CStdStr value);

        const std::vector<std::unique_ptr<CElementPart>>& GetChildren() const { return m_children; }
        const std::map<CStdStr, CStdStr, CStdStrLess>& GetAttributes() const { return m_attributes; }

    private:
        std::vector<std::unique_ptr<CElementPart>> m_children;
        std::map<CStdStr, CStdStr, CStdStrLess> m_attributes;
    };

    CXXMLFile();
    virtual ~CXXMLFile();
    CXXMLFile(const CXXMLFile&) = delete;
    CXXMLFile& operator=(const CXXMLFile&) = delete;

    static constexpr const char* kRootName = "?root?";

    // The root element; when the tree has no root, an element named "?root?" becomes the root
    // first. Null when the root is a text or comment part.
    CElement* GetRootElement();
    // Replaces the root (and the whole tree below it).
    void SetRoot(std::unique_ptr<CElementPart> root);

    // Writes the children of the root into the text; false, with the text unchanged and one
    // message in the error list, when the tree cannot be written.
    bool WriteText(CStdStr* text);
    const std::list<CStdStr>& GetErrors() const { return m_errors; }

private:
    void ResetTree();
    void InitTables();
    void AddEntity(CStdStr entity, char character);
    void WritePart(const CElementPart& part, int indentation, bool singleChild, CStdStr& text) const;
    void WriteEscapedText(const CStdStr& content, CStdStr& text) const;

    std::list<CStdStr> m_errors;
    std::map<CStdStr, char, CStdStrLess> m_entities;
    std::set<CStdStr, CStdStrLess> m_namesWithoutEndTag;
    std::unique_ptr<CElementPart> m_root;
};
