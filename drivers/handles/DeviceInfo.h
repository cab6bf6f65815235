// CDeviceInfo: the root of the device-info records, the small value objects that describe one
// thing an interface can offer as a port (a CAN adapter, a serial port, a USB device). Every record
// carries a type chain of class names ("-CMcpDeviceInfo-CHidDeviceInfo-CUsbDeviceInfo-"), built by
// its constructors, by which IsKindOf and GetClassNameFromTypeChain tell the record's class.
#pragma once

#include "core/text/StdStr.h"

#include <memory>

class CDeviceInfo
{
public:
    CDeviceInfo(const CDeviceInfo&) = delete;
    CDeviceInfo& operator=(const CDeviceInfo&) = delete;
    virtual ~CDeviceInfo();

    // A new record of the same class with the same field values; its type chain comes from its
    // own constructors.
    virtual std::unique_ptr<CDeviceInfo> Clone() const = 0;
    // Prepends "-" and the class's own name to the type chain (each constructor's step).
    virtual void AddClassToTypeChain() = 0;

    const CStdStr& GetTypeChain() const { return m_typeChain; }

protected:
    CDeviceInfo();
    void PrependToTypeChain(const char* className);

    // True when the other record is of this record's own class (IsKindOf with the own name).
    bool IsSameClass(const CDeviceInfo* other) const;

private:
    CStdStr m_typeChain;
};

// True when the record's type chain holds "-" + class name + "-" (exact, case-sensitive); false
// for a null record.
bool IsKindOf(const CDeviceInfo* record, const CStdStr& className);
// The record's own class name, the text between the first and the second "-" of its chain; empty
// for a null record or a chain without a second "-".
CStdStr GetClassNameFromTypeChain(const CDeviceInfo* record);

// The port name of a numbered record: the name alone while the number is -1, else "%s %i".
CStdStr FormatNumberedPortName(const CStdStr& name, int number);
