// CControllerGainsKora4: the computations of the Kora4 gateways around controller tuning, analog
// set-points and the touch probe: the object that holds a controller gain, the state of an analog
// input, the two points of an analog set-point characteristic and the reading of the touch-probe
// objects. Its operations are static; those that reach the device do so through the gateway's
// object access. The forms that take object tables serve the Dekt family too, whose devices keep
// the same objects at other (per-axis) addresses.
#pragma once

#include <cstdint>
#include <vector>

class CDeviceCommandSetManager;
class CErrorInfo;
class CGatewayKMXtoKora4;

class CControllerGainsKora4
{
public:
    struct SObjectAddress
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
    };

    // The base object of each gain group: controller 1, controllers 10 and 11 (gains 1, 2, 10,
    // 11), controller 11 (gains 20-22), controller 20 and controller 21.
    struct SGainObjects
    {
        uint16_t current = 0;
        uint16_t velocity = 0;
        uint16_t velocityObserver = 0;
        uint16_t position = 0;
        uint16_t dualLoop = 0;
    };

    // The objects behind an analog input state: the nominal current, the function codes of
    // analog inputs 1 and 2 (functionSize bytes each) and their values (2 bytes, signed).
    struct SAnalogInputObjects
    {
        SObjectAddress nominalCurrent;
        SObjectAddress function[2];
        uint8_t functionSize = 0;
        SObjectAddress value[2];
    };

    // The objects of one touch probe: function (bit 0 enable, bit 1 continuous, bits 4 and 5 the
    // edges), status (bit 1 positive, bit 2 negative edge stored), the captured positions and
    // the edge counters.
    struct STouchProbeObjects
    {
        SObjectAddress function;
        SObjectAddress status;
        SObjectAddress positivePosition;
        SObjectAddress negativePosition;
        SObjectAddress positiveCounter;
        SObjectAddress negativeCounter;
    };

    struct SPoint
    {
        int32_t x = 0;
        int32_t y = 0;
    };

    // Edge types and modes of the touch probe as the KMX position-marker commands code them.
    static constexpr uint8_t kEdgeBoth = 0;
    static constexpr uint8_t kEdgePositive = 1;
    static constexpr uint8_t kEdgeNegative = 2;
    static constexpr uint8_t kEdgeNone = 255;
    static constexpr uint8_t kModeContinuous = 0;
    static constexpr uint8_t kModeFirstEventOneEdge = 1;
    static constexpr uint8_t kModeFirstEventBothEdges = 2;

    static const SGainObjects kKora4GainObjects;
    static const SAnalogInputObjects kKora4AnalogInputObjects;
    static const STouchProbeObjects kKora4TouchProbeObjects;

    virtual ~CControllerGainsKora4();

    // The object of a controller gain: index, sub-index and the KMX type code of its value (7
    // UInt32, 6 UInt16). A pair without an object: 0x5100000B "Controller gain not supported".
    static bool GetGainObject(uint16_t controller, uint16_t gain, uint16_t* index, uint16_t* subIndex, int* type,
                              CErrorInfo* errorInfo);
    static bool GetGainObject(const SGainObjects& objects, uint16_t controller, uint16_t gain, uint16_t* index,
                              uint16_t* subIndex, int* type, CErrorInfo* errorInfo);

    // Configuration 0: the current demand (target torque x nominal current / 1000); 1: the
    // velocity demand 0x606B; 14 and 15: the value of the analog input whose function is 1 or 0
    // (0x51000009 "Configuration not supported" when none is); others: 0x06090030.
    static bool ReadAnalogInputState(CGatewayKMXtoKora4* gateway, int32_t* value, uint16_t configuration,
                                     CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool ReadAnalogInputState(CGatewayKMXtoKora4* gateway, const SAnalogInputObjects& objects, int32_t* value,
                                     uint16_t configuration, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                     uintptr_t transactionHandle, CErrorInfo* errorInfo);

    // The analog current (0x3170, limit 0x3001 sub 2) and velocity (0x3171, limit 0x6080, Y
    // values in the unit of 0x60A9) set-point characteristics for a scaling per volt and an
    // offset: the two points where the line meets the box of +-10000 mV and +-limit.
    static bool SetAnalogCurrentCharacteristic(CGatewayKMXtoKora4* gateway, float scaling, int32_t offset,
                                               CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                               uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool SetAnalogVelocityCharacteristic(CGatewayKMXtoKora4* gateway, float scaling, int32_t offset,
                                                CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                                uintptr_t transactionHandle, CErrorInfo* errorInfo);

    // The points where Y = slope x X + offset meets the edges of |X| <= xLimit, |Y| <= yLimit, in
    // the order top, bottom, right, left; true when there are exactly two.
    static bool IntersectLineWithBox(float slope, int32_t offset, int32_t xLimit, int32_t yLimit,
                                     std::vector<SPoint>& points);

    // The touch probe (0x60B8-0x60D6 on a Kora4). Edge type from the function's bits 4 and 5:
    // none 255, bit 4 1, bit 5 2, both 0.
    static bool GetProbeEdgeType(CGatewayKMXtoKora4* gateway, uint8_t* edgeType, CDeviceCommandSetManager* dcsManager,
                                 uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool GetProbeEdgeType(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, uint8_t* edgeType,
                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                                 CErrorInfo* errorInfo);
    // The function bits 4 and 5 of an edge type (0 0x30, 1 0x10, 2 0x20); false for another.
    static bool GetEdgePattern(uint8_t edgeType, uint16_t* pattern);
    // Mode 0 when the function's bit 1 is set; else 2 for both edges and 1 for any other answer
    // (also when the edges cannot be read, which fails).
    static bool GetProbeMode(CGatewayKMXtoKora4* gateway, uint8_t* mode, CDeviceCommandSetManager* dcsManager,
                             uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool GetProbeMode(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, uint8_t* mode,
                             CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                             CErrorInfo* errorInfo);
    // The edge counter of the stored edges (both: their sum in modes 0 and 2). Neither stored:
    // counter 0 and success, with 0x06090030 in the error info.
    static bool ReadProbeCounter(CGatewayKMXtoKora4* gateway, uint16_t* counter, CDeviceCommandSetManager* dcsManager,
                                 uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool ReadProbeCounter(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, uint16_t* counter,
                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                                 CErrorInfo* errorInfo);
    // Counter index 0: the positive-edge position when that edge is stored, else the negative
    // one; 1: the negative-edge position when both are stored; otherwise 0x06090030.
    static bool ReadProbeCapture(CGatewayKMXtoKora4* gateway, uint16_t counterIndex, int32_t* position,
                                 CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                                 CErrorInfo* errorInfo);
    static bool ReadProbeCapture(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, uint16_t counterIndex,
                                 int32_t* position, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                 uintptr_t transactionHandle, CErrorInfo* errorInfo);

private:
    static bool SetCharacteristic(CGatewayKMXtoKora4* gateway, uint16_t characteristic, SObjectAddress limitObject,
                                  bool scaleToVelocityUnit, float scaling, int32_t offset,
                                  CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle, uintptr_t transactionHandle,
                                  CErrorInfo* errorInfo);
    static bool WriteCharacteristicValue(CGatewayKMXtoKora4* gateway, uint16_t characteristic, uint8_t subIndex,
                                         int32_t value, bool scaleToVelocityUnit, CDeviceCommandSetManager* dcsManager,
                                         uint32_t dcsHandle, uintptr_t transactionHandle, CErrorInfo* errorInfo);
    static bool ReadStoredEdges(CGatewayKMXtoKora4* gateway, const STouchProbeObjects& objects, bool* positive,
                                bool* negative, CDeviceCommandSetManager* dcsManager, uint32_t dcsHandle,
                                uintptr_t transactionHandle, CErrorInfo* errorInfo);
};
