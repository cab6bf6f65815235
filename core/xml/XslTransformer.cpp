/*
 * Runs an XSLT transformation wholly in memory with libxml2 and libxslt. Both texts are parsed
 * into trees, the stylesheet is compiled, and a context that forbids file and network access
 * applies it to the source. The result tree is then serialised in the stylesheet's encoding and
 * decoded into the output text. Each failure returns before that last step, which is what keeps
 * the output untouched. Library objects sit in unique_ptr with matching deleters, so each early
 * return frees what was made so far.
 */
#include "core/xml/XslTransformer.h"

#include "core/text/StreamText.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>
#include <optional>

namespace
{
// Each library type has its own free function, so each gets its own deleter; unique_ptr calls it
// only for a pointer that is not null.
struct SDocumentDeleter
{
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct SStylesheetDeleter
{
    void operator()(xsltStylesheet* stylesheet) const { xsltFreeStylesheet(stylesheet); }
};
struct SContextDeleter
{
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct SSecurityDeleter
{
    void operator()(xsltSecurityPrefs* preferences) const { xsltFreeSecurityPrefs(preferences); }
};
struct SBytesDeleter
{
    void operator()(xmlChar* bytes) const { xmlFree(bytes); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, SDocumentDeleter>;

// Has the variadic signature libxslt expects of an error handler, so it can be installed on a
// transformation context to swallow the messages.
void DiscardMessage(void* /*context*/, const char* /*format*/, ...)
{
}

void InitialiseOnce()
{
    // Concurrent first callers wait here until one of them has finished both initialisations;
    // later calls pass straight through.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
    });
}

// No network, no external DTD or entity is loaded; messages of a bad text are not printed.
DocumentPtr ParseDocument(const CStdStr& text)
{
    // xmlReadMemory takes its length as an int, so a text of more than 2147483647 bytes would
    // reach it with a wrong length after the cast.
    if (text.size() > static_cast<size_t>(INT32_MAX))
    {
        return nullptr;
    }
    // Without the recover option an ill-formed text gives null instead of a repaired tree. The
    // null encoding leaves the parser to find it from the text's own mark or declaration.
    return DocumentPtr(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Compares the namespace address, not the prefix, so an import is recognised whichever prefix the
// stylesheet binds to XSLT.
bool IsXsltElement(const xmlNode* node, const char* name)
{
    // The type comes first because the namespace and name are meaningful as an element's only on
    // element nodes.
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->ns->href != nullptr &&
           xmlStrEqual(node->ns->href, XSLT_NAMESPACE) && xmlStrEqual(node->name, BAD_CAST name);
}

// Imports and includes are read when the stylesheet is compiled, before any transformation's
// security preferences apply.
bool NamesOtherStylesheets(const xmlDoc* stylesheet)
{
    // Only the root's direct children are examined, since XSLT allows import and include only at
    // the top level. A document without a root skips the loop and answers false.
    const xmlNode* root = xmlDocGetRootElement(stylesheet);
    for (const xmlNode* child = root == nullptr ? nullptr : root->children; child != nullptr; child = child->next)
    {
        if (IsXsltElement(child, "import") || IsXsltElement(child, "include"))
        {
            return true;
        }
    }
    return false;
}

std::unique_ptr<xsltSecurityPrefs, SSecurityDeleter> ForbidFilesAndNetwork()
{
    // Gives either the complete set of prohibitions or null, so the caller never runs a
    // transformation with only some of them in force.
    std::unique_ptr<xsltSecurityPrefs, SSecurityDeleter> preferences(xsltNewSecurityPrefs());
    if (preferences == nullptr)
    {
        return nullptr;
    }
    // Reading is forbidden as well as writing because the XSLT document() function can load
    // further files or addresses while the transformation runs.
    for (const xsltSecurityOption option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
                                            XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                            XSLT_SECPREF_WRITE_NETWORK})
    {
        if (xsltSetSecurityPrefs(preferences.get(), option, xsltSecurityForbid) != 0)
        {
            return nullptr;
        }
    }
    return preferences;
}

// How the bytes of the result are encoded when they carry no mark: UTF-8 unless the stylesheet
// asks for UTF-16; none for an encoding that has no UTF-8 reading here. Without imports the
// stylesheet's own output element decides.
std::optional<EStreamEncoding> UnmarkedEncoding(const xsltStylesheet* stylesheet)
{
    // Null when the stylesheet names no output encoding, which is treated like an explicit UTF-8.
    // Names are compared without regard to case.
    const xmlChar* encoding = stylesheet->encoding;
    if (encoding == nullptr || xmlStrcasecmp(encoding, BAD_CAST "UTF-8") == 0)
    {
        return EStreamEncoding::Utf8;
    }
    // Plain "UTF-16" names no byte order; little endian is assumed for it here.
    if (xmlStrcasecmp(encoding, BAD_CAST "UTF-16") == 0 || xmlStrcasecmp(encoding, BAD_CAST "UTF-16LE") == 0)
    {
        return EStreamEncoding::Utf16LittleEndian;
    }
    if (xmlStrcasecmp(encoding, BAD_CAST "UTF-16BE") == 0)
    {
        return EStreamEncoding::Utf16BigEndian;
    }
    // An output encoding such as ISO-8859-1 ends here and makes Transform fail.
    return std::nullopt;
}
}

bool CXslTransformer::Transform(const CStdStr& stylesheet, const CStdStr& source, CStdStr* output)
{
    if (output == nullptr)
    {
        return false;
    }
    InitialiseOnce();
    DocumentPtr stylesheetDocument = ParseDocument(stylesheet);
    // This check has to precede compilation, because compiling is what would load the other
    // stylesheets.
    if (stylesheetDocument == nullptr || NamesOtherStylesheets(stylesheetDocument.get()))
    {
        return false;
    }
    // A compiled stylesheet owns its document; a failed compilation leaves it to the caller.
    std::unique_ptr<xsltStylesheet, SStylesheetDeleter> compiled(xsltParseStylesheetDoc(stylesheetDocument.get()));
    if (compiled == nullptr)
    {
        return false;
    }
    // Ownership has passed to the compiled stylesheet. Releasing before the null check above would
    // leak the document after a failed compilation; not releasing would free it twice.
    stylesheetDocument.release();
    const std::optional<EStreamEncoding> unmarked = UnmarkedEncoding(compiled.get());
    const DocumentPtr sourceDocument = ParseDocument(source);
    const auto preferences = ForbidFilesAndNetwork();
    if (!unmarked || sourceDocument == nullptr || preferences == nullptr)
    {
        return false;
    }
    // Declared after the stylesheet, source and preferences it refers to, so it is destroyed
    // before them.
    std::unique_ptr<xsltTransformContext, SContextDeleter> context(
        xsltNewTransformContext(compiled.get(), sourceDocument.get()));
    // The preferences must be attached before the stylesheet is applied, since they are consulted
    // while it runs.
    if (context == nullptr || xsltSetCtxtSecurityPrefs(preferences.get(), context.get()) != 0)
    {
        return false;
    }
    xsltSetTransformErrorFunc(context.get(), nullptr, DiscardMessage);
    // The caller's own context is passed so that its preferences apply and its state can be read
    // afterwards; the three nulls are parameters, output name and profile file.
    const DocumentPtr result(
        xsltApplyStylesheetUser(compiled.get(), sourceDocument.get(), nullptr, nullptr, nullptr, context.get()));
    // A result tree can exist although the run failed or was stopped, for example by xsl:message
    // with terminate="yes", so the state is checked too.
    if (result == nullptr || context->state != XSLT_STATE_OK)
    {
        return false;
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, result.get(), compiled.get()) != 0)
    {
        return false;
    }
    // The buffer comes from libxml2's allocator and must go back through xmlFree. An empty result
    // leaves the pointer null and the size 0, which still counts as success.
    const std::unique_ptr<xmlChar, SBytesDeleter> ownedBytes(bytes);
    ReadStreamText(bytes, static_cast<size_t>(size < 0 ? 0 : size), output, *unmarked);
    return true;
}
