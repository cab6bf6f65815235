// The eight virtual device kinds ("DRIVE" ... "SERVO"). A kind is fixed by one table: its name, the
// devices it registers, offers and makes gateways for (one row per device, with the way to make
// that device's KMX-to-DCS gateway), whether its gateways carry the "AxisId" setting, and its KMX
// command group. CVirtualDeviceKind carries out what all kinds do alike from that table.
#pragma once

#include "core/xml/XXMLFile.h"
#include "kmx/CommandGroupBase_KMX.h"
#include "kmx/VirtualDeviceBase.h"
#include "kmx/gateways/GatewayKMXtoDCS.h"

#include <memory>
#include <span>

// One device of a kind and the making of its gateway; no maker while the family's gateway is
// not part of the library, so that the kind registers the device but cannot open it.
struct SVirtualDeviceGatewayRow
{
    const char* deviceName;
    std::unique_ptr<CGatewayKMXtoDCS> (*makeGateway)();
};

struct SVirtualDeviceKind
{
    // The canonical upper-case name, which is also the error producer's name.
    const char* name;
    // The devices in the order they are offered and registered; the first row whose name matches
    // (without regard to case) makes the gateway.
    std::span<const SVirtualDeviceGatewayRow> devices;
    // Gateways of the kind get the one setting "AxisId" (2 bytes, default 1, no value yet).
    bool hasAxisIdSetting;
    std::unique_ptr<CCommandGroupBase_KMX> (*makeCommandGroup)();
    // The group's "CommandGroup" element under the parent; null when the description failed.
    CXXMLFile::CElement* (*writeCommandGroupInfo)(CCommandGroupBase_KMX& group, CXXMLFile* file,
                                                  CXXMLFile::CElement* parent);
};

class CVirtualDeviceKind : public CVirtualDeviceBase
{
public:
    std::unique_ptr<CVirtualDeviceBase> Clone() const override;
    bool GetSupportedDeviceNames(std::vector<CStdStr>* names) const override;
    bool InitSupportedDevices(CErrorInfo* errorInfo) override;
    bool CreateGateway(const CStdStr& deviceName) override;
    // Answers false when the group's description failed; the text is written all the same.
    bool GetCommandInfo(CStdStr* text) override;
    void SetJournal(CCommandJournal* journal) override;
    void ResetJournal() override;
    // Stamps layer 4 and the kind's name; false without error handling.
    bool InitErrorHandling() override;
    bool IsDeviceSupported(const CStdStr& deviceName) const override;

    const SVirtualDeviceKind& GetKind() const { return m_kind; }

protected:
    // A new virtual device of the kind: stamped, with the maker of its command group and its
    // canonical name.
    explicit CVirtualDeviceKind(const SVirtualDeviceKind& kind);
    // The clone of the source: the base copy, stamped, with the maker of a command group of its
    // own (which will have the cloned gateway and the journal).
    CVirtualDeviceKind(const CVirtualDeviceKind& source);

    // A copy of the object's own class made by the copy constructors.
    virtual std::unique_ptr<CVirtualDeviceKind> Copy() const = 0;

private:
    const SVirtualDeviceGatewayRow* FindDevice(const CStdStr& deviceName) const;

    const SVirtualDeviceKind& m_kind;
};

// The Copy of a kind class TKind.
template <class TKind>
class CVirtualDeviceKindOf : public CVirtualDeviceKind
{
protected:
    using CVirtualDeviceKind::CVirtualDeviceKind;

    std::unique_ptr<CVirtualDeviceKind> Copy() const override
    {
        return std::make_unique<TKind>(static_cast<const TKind&>(*this));
    }
};

class CVirtualDevice_Drive final : public CVirtualDeviceKindOf<CVirtualDevice_Drive>
{
public:
    CVirtualDevice_Drive();
};

class CVirtualDevice_Drive2 final : public CVirtualDeviceKindOf<CVirtualDevice_Drive2>
{
public:
    CVirtualDevice_Drive2();
};

class CVirtualDevice_Drive3 final : public CVirtualDeviceKindOf<CVirtualDevice_Drive3>
{
public:
    CVirtualDevice_Drive3();
};

class CVirtualDevice_Controller final : public CVirtualDeviceKindOf<CVirtualDevice_Controller>
{
public:
    CVirtualDevice_Controller();
};

class CVirtualDevice_Axis final : public CVirtualDeviceKindOf<CVirtualDevice_Axis>
{
public:
    CVirtualDevice_Axis();
};

class CVirtualDevice_Plc final : public CVirtualDeviceKindOf<CVirtualDevice_Plc>
{
public:
    CVirtualDevice_Plc();
};

class CVirtualDevice_Plc2 final : public CVirtualDeviceKindOf<CVirtualDevice_Plc2>
{
public:
    CVirtualDevice_Plc2();
};

class CVirtualDevice_Servo final : public CVirtualDeviceKindOf<CVirtualDevice_Servo>
{
public:
    CVirtualDevice_Servo();
};
