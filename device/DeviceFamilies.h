// The device classes of the fourteen device families. Each is a CDeviceFamily with its family's
// definition; the Quel devices are Kora4 devices and the Prax2 devices Brel devices under their
// own class and name, so they keep the Kora4 and Brel producers and command groups; the Quel
// devices also keep the Kora4 gateways, the Prax2 devices have gateways of their own.
#pragma once

#include "device/DeviceFamily.h"

#define TARVEX_DEVICE_FAMILY_CLASS(ClassName)                                                                     \
    class ClassName : public CDeviceFamily                                                                        \
    {                                                                                                             \
    public:                                                                                                       \
        ClassName();                                                                                              \
        std::unique_ptr<CDeviceBase> Clone() const override;                                                    \
    };

TARVEX_DEVICE_FAMILY_CLASS(CDevice_Kora)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Kora2)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Kora3)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Kora4)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Lumo)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Lumo2)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Prax)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Soriv)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Torv)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Vinto)
TARVEX_DEVICE_FAMILY_CLASS(CDevice_Dekt)

#undef TARVEX_DEVICE_FAMILY_CLASS

// A Brel device; the Prax2 devices are built from a definition of their own.
class CDevice_Brel : public CDeviceFamily
{
public:
    CDevice_Brel();
    std::unique_ptr<CDeviceBase> Clone() const override;

protected:
    explicit CDevice_Brel(const SDeviceFamilyDefinition& definition);
};

// A Kora4 device named "QUEL".
class CDevice_Quel : public CDevice_Kora4
{
public:
    CDevice_Quel();
    std::unique_ptr<CDeviceBase> Clone() const override;
};

// A Brel device named "PRAX2", with the Prax2 gateways.
class CDevice_Prax2 : public CDevice_Brel
{
public:
    CDevice_Prax2();
    std::unique_ptr<CDeviceBase> Clone() const override;
};
