// CGatewayCANopenToAdapter: the CANopen gateway of one adapter kind, which differs from the plain
// one only in its error producer (layer 2) and in the class its clones have. The four kinds are
// named below; the CANopen stack makes the one of the interface it opens.
#pragma once

#include "protocol/GatewayCANopenToI.h"

template <const char* ProducerName>
class CGatewayCANopenToAdapter : public CGatewayCANopenToI
{
public:
    CGatewayCANopenToAdapter() : CGatewayCANopenToI(ProducerName) {}

    std::unique_ptr<CGateway> Clone() const override { return CloneAs<CGatewayCANopenToAdapter>(); }
};

inline constexpr char kGatewayCANopenToNI[] = "GatewayCANopenToNI";
inline constexpr char kGatewayCANopenToIXXAT[] = "GatewayCANopenToIXXAT";
inline constexpr char kGatewayCANopenToVector[] = "GatewayCANopenToVector";
inline constexpr char kGatewayCANopenToKvaser[] = "GatewayCANopenToKvaser";

using CGatewayCANopenToNI = CGatewayCANopenToAdapter<kGatewayCANopenToNI>;
using CGatewayCANopenToIXXAT = CGatewayCANopenToAdapter<kGatewayCANopenToIXXAT>;
using CGatewayCANopenToVector = CGatewayCANopenToAdapter<kGatewayCANopenToVector>;
using CGatewayCANopenToKvaser = CGatewayCANopenToAdapter<kGatewayCANopenToKvaser>;
