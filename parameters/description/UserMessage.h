// CUserMessage: a text for the user that a value of a device description carries ("userMessage"),
// made of elements in document order: CUserMessageLabel, a label in several languages;
// CUserMessageParamLabel, the label of a parameter (and of one member of its structure);
// CUserMessageVariableLabel, the label of a structure member. Elements are stored and created
// again by their class names.
#pragma once

#include "parameters/model/Labels.h"
#include "parameters/model/ParameterReference.h"

#include <memory>
#include <vector>

class CArchive;

class CUserMessageElement
{
public:
    virtual ~CUserMessageElement();
    CUserMessageElement(const CUserMessageElement&) = delete;
    CUserMessageElement& operator=(const CUserMessageElement&) = delete;

    virtual void Reset();
    virtual void Serialize(CArchive& archive);
    virtual CUserMessageElement* Clone() const;
    // Copies only from an element of the same class; from any other, nothing.
    virtual void CopyFrom(const CUserMessageElement& other);
    virtual CStdStr GetText() const;
    // Appends the element's own references (not copies).
    virtual void CollectReferences(std::vector<CParameterReference*>& references);

    // A new empty element of the class named exactly; none for any other name.
    static std::unique_ptr<CUserMessageElement> CreateByClassName(CStdStr className);

    const CStdStr& GetClassName() const { return m_className; }

protected:
    explicit CUserMessageElement(CStdStr className);

private:
    CStdStr m_className;
};

class CUserMessageLabel : public CUserMessageElement
{
public:
    static constexpr const char* kClassName = "CUserMessageLabel";

    CUserMessageLabel();
    ~CUserMessageLabel() override;

    void Reset() override;
    void Serialize(CArchive& archive) override;
    CUserMessageLabel* Clone() const override;
    void CopyFrom(const CUserMessageElement& other) override;
    // The label in the current language, else "en", else "en-TT".
    CStdStr GetText() const override;

    CLabels& GetLabels() { return m_labels; }
    const CLabels& GetLabels() const { return m_labels; }

private:
    CLabels m_labels;
};

// The parameter and variable labels: an optional owned reference, stored after a presence flag.
class CUserMessageReferenceLabel : public CUserMessageElement
{
public:
    ~CUserMessageReferenceLabel() override;

    void Reset() override;
    void Serialize(CArchive& archive) override;
    void CopyFrom(const CUserMessageElement& other) override;
    void CollectReferences(std::vector<CParameterReference*>& references) override;

    CParameterReference* GetReference() const { return m_reference.get(); }
    // Keeps a copy; none removes the reference.
    void SetReference(const CParameterReference* reference);

protected:
    using CUserMessageElement::CUserMessageElement;
    // The labels of the bound entry and of the member the reference names; false when the
    // reference is missing or not bound.
    bool GetLabelTexts(CStdStr* entryLabel, CStdStr* memberLabel, bool* hasMember) const;

private:
    std::unique_ptr<CParameterReference> m_reference;
};

class CUserMessageParamLabel : public CUserMessageReferenceLabel
{
public:
    static constexpr const char* kClassName = "CUserMessageParamLabel";

    CUserMessageParamLabel();
    ~CUserMessageParamLabel() override;

    CUserMessageParamLabel* Clone() const override;
    // The parameter's label, and " - " and the member's label when the reference names a member.
    CStdStr GetText() const override;
};

class CUserMessageVariableLabel : public CUserMessageReferenceLabel
{
public:
    static constexpr const char* kClassName = "CUserMessageVariableLabel";

    CUserMessageVariableLabel();
    ~CUserMessageVariableLabel() override;

    CUserMessageVariableLabel* Clone() const override;
    // The member's label; empty without a member.
    CStdStr GetText() const override;
};

class CUserMessage
{
public:
    CUserMessage();
    virtual ~CUserMessage();
    CUserMessage(const CUserMessage&) = delete;
    CUserMessage& operator=(const CUserMessage&) = delete;

    CUserMessage* Clone() const;
    // The element count, then each element's class name and its own form. A load that fails (a
    // cut archive, a class name nobody knows, a count larger than the bytes left) raises
    // CArchiveException and leaves the message empty.
    void Serialize(CArchive& archive);
    void RemoveAll() { m_elements.clear(); }

    std::vector<std::unique_ptr<CUserMessageElement>>& Elements() { return m_elements; }
    const std::vector<std::unique_ptr<CUserMessageElement>>& Elements() const { return m_elements; }

private:
    std::vector<std::unique_ptr<CUserMessageElement>> m_elements;
};
