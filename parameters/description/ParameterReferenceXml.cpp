/*
 * Moves a parameter reference between its object and two child elements that each carry one
 * identifier. Both directions go through a small helper that enters a child, handles its attribute
 * and steps back out, so the second child is always looked up or added from the same parent
 * element.
 */
#include "parameters/description/ParameterReferenceXml.h"

#include "core/xml/XmlHandle.h"
#include "parameters/model/ParameterReference.h"

namespace
{
// The uniqueIDRef of the named child: 1 read, 0 child without it, -1 no such child.
int ReadChildIdRef(CXmlHandle& cursor, const CStdStr& child, CStdStr* uniqueIDRef)
{
    if (!cursor.GoToChildElement(child, 0))
    {
        return -1;
    }
    const bool read = cursor.GetAttributeText("uniqueIDRef", uniqueIDRef);
    // Leaves the child even when the attribute was missing; otherwise the next lookup would start
    // inside it.
    cursor.GoToParentElement();
    return read ? 1 : 0;
}

bool AddIdRefChild(CXmlHandle& cursor, const CStdStr& child, const CStdStr& uniqueIDRef)
{
    if (!cursor.AddChildElement(child))
    {
        return false;
    }
    const bool set = cursor.SetAttributeText("uniqueIDRef", uniqueIDRef);
    cursor.CloseElement();
    return set;
}
}

int ReadParameterReferenceXml(CXmlHandle& cursor, CParameterReference& reference, bool paramIDRefRequired)
{
    reference.Clear();
    CStdStr uniqueIDRef;
    const int param = ReadChildIdRef(cursor, "paramIDRef", &uniqueIDRef);
    // An optional paramIDRef may be absent (-1), but one that is present without its attribute (0)
    // fails in either case.
    if (param == 0 || (param < 0 && paramIDRefRequired))
    {
        return 0;
    }
    CStdStr varDeclarationIDRef;
    if (ReadChildIdRef(cursor, "varDeclarationIDRef", &varDeclarationIDRef) == 0)
    {
        return 0;
    }
    return reference.SetIds(uniqueIDRef, varDeclarationIDRef);
}

int WriteParameterReferenceXml(CXmlHandle& cursor, const CParameterReference* reference)
{
    if (reference == nullptr || !AddIdRefChild(cursor, "paramIDRef", reference->GetUniqueIDRef()))
    {
        return 0;
    }
    // An empty identifier gets no element, as a missing varDeclarationIDRef is accepted on
    // reading.
    if (!reference->GetVarDeclarationIDRef().empty() &&
        !AddIdRefChild(cursor, "varDeclarationIDRef", reference->GetVarDeclarationIDRef()))
    {
        return 0;
    }
    return 1;
}
