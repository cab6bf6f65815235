// CProfileParameterFile: what the four XML profile parameter files (parameter dictionary,
// controller and axis configuration, device configuration) share: the parsed document, the label
// language of the labels read from it, the load (any encoding the description reader takes,
// made UTF-8), the reduction of the document to the parameters a file keeps, and the store of
// the document as UTF-8. It adds no class tag of its own: each file's tag chain is its own name
// before "-CParameterFile".
#pragma once

#include "exportimport/engine/ParameterFile.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class CParameterFilter;
class CParameterTemplates;
class CXmlHandle;
class XML_PARSER;

class CProfileParameterFile : public CParameterFile
{
public:
    ~CProfileParameterFile() override;

    // The language of the labels that the readers build.
    void SetLabelLanguage(const CStdStr& language);
    const CStdStr& GetLabelLanguage() const { return m_labelLanguage; }
    // "Loading File", the whole file parsed into a new document and reduced. A short read is
    // false without a report; text that does not decode or parse is the file error "Failed
    // Parsing File" (kind 1), and the document stays, empty.
    int Load(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // "Storing File", the document printed and written over the whole file; false without a
    // document or file, and "Error Storing File" (kind 2) when it cannot be printed or holds no
    // element (as a failed load leaves it).
    int Store(CParameterProcessBase* process, CFile& file, const std::atomic<int>* runFlag) override;
    // Cuts the loaded document down to what this file keeps; false without a document.
    virtual bool ReduceDocument() = 0;
    // The parsed document, null before the first Load.
    XML_PARSER* GetDocument() const { return m_document.get(); }

protected:
    CProfileParameterFile();

    // The loading steps without the reduction; the document's text as UTF-8 in *text when asked.
    bool ParseFile(CParameterProcessBase* process, CFile& file, std::string* text);
    // Removes the elements at the paths under /ProfileContainer/Profile that are there, then
    // walks the parameter elements of the parameterList: one that keep accepts (the cursor on it)
    // loses its allowedValuesIDRef and allowedValues children, its first userLevels child and,
    // when asked, its first displayFormat child; any other is unlinked. False without a document.
    bool ReduceParameters(std::initializer_list<const char*> paths, const std::function<bool(CXmlHandle&)>& keep,
                          bool dropDisplayFormat);
    // The flags templates of the templateList, for the reductions that keep what has Backup set.
    bool ReadBackupTemplates(CParameterTemplates& templates);
    // Whether the parameter under the cursor has a flagsIDRef naming a template with Backup set.
    static bool HasBackup(CXmlHandle& cursor, const CParameterTemplates& templates);
    // Whether the parameter under the cursor has a uniqueID that the filter lists.
    static bool IsInFilter(CXmlHandle& cursor, const CParameterFilter& filter);

    std::unique_ptr<XML_PARSER> m_document;
    CStdStr m_labelLanguage;
};
