// What the chain tests of a family's gateway levels (Drive 2, Drive 3, Controller, Axis) check of
// every class: how one is made for a table of classes, that its clone is of its class with its
// layers, and that an error of its own names its producer.
#pragma once

#include "core/command/CommandRoot.h"
#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"
#include "core/gateway/Gateway.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace GatewayChain
{
template <class TGateway>
std::unique_ptr<CGateway> Make()
{
    return std::make_unique<TGateway>();
}

// The class's row as the test's name.
template <class TClass>
std::string ClassName(const ::testing::TestParamInfo<TClass>& info)
{
    return info.param.name;
}

// The clone of the gateway is of its class, between layer 4 above and layer 3 below.
inline std::unique_ptr<CGateway> ExpectCloneOfTheClass(const CGateway& gateway)
{
    std::unique_ptr<CGateway> clone = gateway.Clone();
    EXPECT_NE(clone, nullptr);
    if (clone != nullptr)
    {
        EXPECT_EQ(typeid(*clone), typeid(gateway));
        EXPECT_EQ(clone->GetUpperLayer(), 4);
        EXPECT_EQ(clone->GetLowerLayer(), 3);
    }
    return clone;
}

// Without a DCS manager the command fails with the gateway's own internal error, which names the
// producer.
inline void ExpectOwnErrorNamesTheProducer(CGateway& gateway, CCommandRoot& command, const std::string& producer)
{
    command.SetGateway(&gateway);
    EXPECT_EQ(command.Execute(nullptr, 0, 0), 0);
    CErrorInfo errorInfo;
    command.GetErrorInfo(&errorInfo);
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);
    ASSERT_NE(errorInfo.GetProducer(), nullptr);
    EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), producer);
}
}
