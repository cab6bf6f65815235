// Reading and writing a parameter reference as the paramIDRef and varDeclarationIDRef children
// (attribute uniqueIDRef of each) of the element at the cursor; the cursor ends where it started.
#pragma once

class CParameterReference;
class CXmlHandle;

// Clears the reference and reads both children; 0 when a child lacks uniqueIDRef, or when
// paramIDRef is missing and required (without it the reference stays empty).
int ReadParameterReferenceXml(CXmlHandle& cursor, CParameterReference& reference, bool paramIDRefRequired);
// Adds paramIDRef (its uniqueIDRef written even when empty) and, when the reference has one,
// varDeclarationIDRef; 0 for no reference or when a child or attribute cannot be added.
int WriteParameterReferenceXml(CXmlHandle& cursor, const CParameterReference* reference);
