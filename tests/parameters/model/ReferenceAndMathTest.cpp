/*
 * Checks values that hold no bytes of their own but compute a number from a math function or read
 * it through a reference to another entry. Small builders make arguments, functions and
 * references; a function owns its arguments, while a reference points at an entry owned elsewhere,
 * which has to outlive its use. Reads apply the value's scaling and then the caller's, writes take
 * the inverse way into the target entry, and that entry tells its observers. Circular or too long
 * chains of references have to fail rather than recurse without end.
 */
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterEntryObserver.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"

#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <cmath>

using ParameterTest::Bytes;
using ParameterTest::Simple;
using ParameterTest::Typed;

namespace
{
std::unique_ptr<CParameterValue> Number(const char* text)
{
    auto value = std::make_unique<CParameterValue>();
    // REAL64 holds arguments such as 2.5 exactly, so the results can be compared without a
    // tolerance.
    const CParameterSimpleDataType type = Simple("REAL64");
    Typed(*value, type, text);
    return value;
}

// Serves as an argument that a function cannot read; addition, for one, passes over it.
std::unique_ptr<CParameterValue> Unreadable()
{
    return std::make_unique<CParameterValue>();  // no type, no bytes
}

std::unique_ptr<CParameterMathFunction> Function(const char* operation, const char* rounding,
                                                 std::vector<std::unique_ptr<CParameterValue>> arguments)
{
    auto function = std::make_unique<CParameterMathFunction>();
    function->SetOperation(operation);
    function->SetRoundingMode(rounding);
    for (auto& argument : arguments)
    {
        // GetArguments gives access to the function's own list, so moving into it passes
        // ownership. The order counts for subtraction and division.
        function->GetArguments().push_back(std::move(argument));
    }
    return function;
}

// Builds one argument per text, with nullptr standing for an unreadable one. The fold over the
// comma operator runs from left to right, so 10, 3, 2 stay in the order in which subtraction takes
// them, and a call without texts gives an empty list.
template <class... T>
std::vector<std::unique_ptr<CParameterValue>> Arguments(T... texts)
{
    std::vector<std::unique_ptr<CParameterValue>> result;
    (result.push_back(texts == nullptr ? Unreadable() : Number(texts)), ...);
    return result;
}

class CCountingObserver : public IParameterEntryObserver
{
public:
    // The comma expression counts the change and then answers 1, like the other notifications,
    // which are not counted.
    int OnValueChanged(CParameterEntry*) override { return ++changes, 1; }
    int OnMemberValueChanged(CParameterEntry*, CParameterStructVariable*) override { return 1; }
    int OnUnitChanged(CParameterEntry*) override { return 1; }
    int OnMemberUnitChanged(CParameterEntry*, CParameterStructVariable*) override { return 1; }
    int OnAdvised(CParameterEntry*) override { return 1; }
    int OnMemberAdvised(CParameterStructVariable*) override { return 1; }
    int OnUnadvised(CParameterEntry*) override { return 1; }
    int OnMemberUnadvised(CParameterStructVariable*) override { return 1; }

    int changes = 0;
};

// A value that stands for the entry's value.
void PointAt(CParameterValue& value, CParameterEntry& target, const char* multiplier = "1", const char* offset = "0")
{
    CParameterReference reference;
    reference.SetIds(target.GetUniqueID(), "");
    value.SetValueEntry("", "", &reference, nullptr, multiplier, offset);
    // The target is set after SetValueEntry and on the value's own reference, because the local
    // one ends with this function and a copy of a reference does not carry the target along.
    value.GetReference()->SetTarget(&target);
}
}

TEST(MathFunction, Evaluations)
{
    struct SCase
    {
        const char* operation;
        const char* rounding;
        std::vector<std::unique_ptr<CParameterValue>> arguments;
        bool evaluates;
        double result;
    };
    // Addition skips the unreadable argument (2 + 3 = 5) but fails without arguments, and
    // subtraction fails with just one; further ones are taken off in turn, 10 - 3 - 2 = 5.
    // Division by 0 gives the largest float instead of failing. For log2 of 10, about 3.32, floor
    // and ceiling act on the double while round leaves it as it is. The operation power does not
    // evaluate.
    SCase cases[] = {
        {"addition", "", Arguments("2", nullptr, "3"), true, 5},
        {"addition", "", Arguments(), false, 0},
        {"subtraction", "", Arguments("7"), false, 0},
        {"subtraction", "", Arguments("10", "3", "2"), true, 5},
        {"multiplication", "", Arguments("2", "2.5"), true, 5},
        {"division", "", Arguments("10", "4"), true, 2.5},
        {"division", "", Arguments("10", "0", "5"), true, 3.4028234663852886e38},
        {"division", "", Arguments("10", "-2"), true, 3.4028234663852886e38},
        {"exp2", "", Arguments("3"), true, 8},
        {"log2", "", Arguments("8"), true, 3},
        {"log2", "floor", Arguments("10"), true, 3},
        {"log2", "ceiling", Arguments("10"), true, 4},
        {"log2", "round", Arguments("10"), true, std::log(10.0) / std::log(2.0)},
        {"power", "", Arguments("10"), false, 0},
    };
    // Taken by non-const reference because the arguments are moved out; a case can run just once.
    for (SCase& c : cases)
    {
        const auto function = Function(c.operation, c.rounding, std::move(c.arguments));
        double result = -1;
        EXPECT_EQ(function->EvaluateDouble(1, 0, &result), c.evaluates ? 1 : 0) << c.operation;
        if (c.evaluates)
        {
            EXPECT_EQ(result, c.result) << c.operation;
        }
    }
    // Integer evaluation rounds to whole numbers: log2 of 10 becomes 3, and halves go away from
    // zero, so -2.5 becomes -3 and 2.5 becomes 3. An unsigned evaluation of -0.5 gives 0 and still
    // succeeds.
    int64_t signedResult = 0;
    EXPECT_EQ(Function("log2", "round", Arguments("10"))->EvaluateInt64(1, 0, &signedResult), 1);
    EXPECT_EQ(signedResult, 3);
    EXPECT_EQ(Function("addition", "", Arguments("-2.5"))->EvaluateInt64(1, 0, &signedResult), 1);
    EXPECT_EQ(signedResult, -3);
    uint64_t unsignedResult = 9;
    EXPECT_EQ(Function("addition", "", Arguments("-0.5"))->EvaluateUInt64(1, 0, &unsignedResult), 1);
    EXPECT_EQ(unsignedResult, 0u);
    EXPECT_EQ(Function("addition", "", Arguments("2.5"))->EvaluateUInt64(1, 0, &unsignedResult), 1);
    EXPECT_EQ(unsignedResult, 3u);
}

// Two references are equal when their ids match, even if just one of them has a target. A clone
// keeps the ids and drops the target, so it cannot read a number.
TEST(ParameterReference, EqualityAndCopiesIgnoreTheTarget)
{
    CParameterEntry entry;
    CParameterReference resolved;
    resolved.SetIds("P", "m");
    resolved.SetTarget(&entry);
    CParameterReference other;
    other.SetIds("P", "m");
    EXPECT_EQ(resolved.IsEqual(&other), 1);
    EXPECT_EQ(resolved.IsEqual(nullptr), 0);
    std::unique_ptr<CParameterReference> copy(resolved.Clone());
    EXPECT_EQ(copy->GetTarget(), nullptr);
    double number = 0;
    EXPECT_EQ(copy->GetScaledDouble(1, 0, &number), 0);
}

TEST(ParameterReference, ValuesReadAndWriteThroughTheirTarget)
{
    CParameterEntry target;
    target.SetUniqueID("Target");
    ASSERT_TRUE(Typed(target.GetValue(), Simple("UINT"), "40"));
    CCountingObserver observer;
    target.Advise(&observer);

    CParameterValue value;
    PointAt(value, target, "0.5", "1");
    double number = 0;
    ASSERT_EQ(value.GetDouble(&number), 1);
    EXPECT_EQ(number, 21);  // 0.5 * 40 + 1
    ASSERT_EQ(value.GetScaledDouble(2, 3, &number), 1);
    EXPECT_EQ(number, 45);  // 2 * 21 + 3: the caller's scaling is kept

    // A write inverts exactly what the read composes.
    ASSERT_EQ(value.SetScaledDouble(2, 3, 65), 1);
    // Both scalings are undone from the outside in: (65 - 3) / 2 = 31, then (31 - 1) / 0.5 = 60,
    // which lands in the target's bytes.
    EXPECT_EQ(Bytes(target.GetValue()), (std::vector<uint8_t>{60, 0}));
    ASSERT_EQ(value.GetScaledDouble(2, 3, &number), 1);
    EXPECT_EQ(number, 65);
    EXPECT_EQ(observer.changes, 1);
    ASSERT_EQ(value.SetScaledDouble(2, 3, 65), 1);
    EXPECT_EQ(observer.changes, 1);  // unchanged: nobody told

    CStdStr text;
    ASSERT_EQ(value.GetText(&text, ParameterFormat::kDecimal), 1);
    EXPECT_EQ(text, "31");
    CParameterValue same;
    PointAt(same, target);
    // With multiplier 1 and offset 0 the referring value equals its target, although it was never
    // given a type itself.
    EXPECT_EQ(same.IsEqual(target.GetValue()), 1);
    // The observer is declared after the entry and so destroyed before it; without this call the
    // entry would be left with a dangling pointer.
    target.Unadvise(&observer);
}

TEST(ParameterReference, WritesThroughAUnitInvertTheRead)
{
    // The pair the target's value gets: a display of 7 through a unit x2 +3 stores 2 and reads 7.
    double factor = 0;
    double offset = 0;
    // The caller's scaling of 1 and 0 changes nothing, so the unit's 2 and 3 decide: (7 - 3) / 2 =
    // 2.
    CParameterReference::ComposeWithUnit(1, 0, 2, 3, &factor, &offset);
    CParameterValue stored;
    ASSERT_TRUE(Typed(stored, Simple("REAL64"), "0"));
    ASSERT_EQ(stored.SetScaledDouble(factor, offset, 7), 1);
    double raw = 0;
    ASSERT_EQ(stored.GetScaledDouble(1, 0, &raw), 1);
    EXPECT_EQ(raw, 2);
    double display = 0;
    ASSERT_EQ(stored.GetScaledDouble(factor, offset, &display), 1);
    EXPECT_EQ(display, 7);
}

TEST(ParameterReference, CyclesAndLongChainsFail)
{
    CParameterEntry a;
    CParameterEntry b;
    a.SetUniqueID("A");
    b.SetUniqueID("B");
    // A reads B and B reads A, so no bytes are ever reached. Number, comparison, raw bytes and
    // write each have to notice this and answer 0.
    PointAt(a.GetValue(), b);
    PointAt(b.GetValue(), a);
    double number = 0;
    EXPECT_EQ(a.GetValue().GetDouble(&number), 0);
    EXPECT_EQ(a.GetValue().IsEqual(b.GetValue()), 0);
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(a.GetValueData(&bytes, &count), 0);
    EXPECT_EQ(a.GetValue().SetScaledDouble(1, 0, 1), 0);

    // A chain of 16 links still reads; 17 do not.
    for (int links : {16, 17})
    {
        std::vector<std::unique_ptr<CParameterEntry>> entries;
        // One entry more than links: the last holds the 9 and the others point at their successor.
        // They are all created before linking, since a link needs its target.
        for (int i = 0; i <= links; ++i)
        {
            entries.push_back(std::make_unique<CParameterEntry>());
            entries.back()->SetUniqueID(CStdStr("E") + std::to_string(i));
        }
        ASSERT_TRUE(Typed(entries.back()->GetValue(), Simple("USINT"), "9"));
        for (int i = 0; i < links; ++i)
        {
            PointAt(entries[i]->GetValue(), *entries[i + 1]);
        }
        EXPECT_EQ(entries[0]->GetValue().GetDouble(&number), links == 16 ? 1 : 0) << links;
        EXPECT_EQ(entries[0]->GetValueData(&bytes, &count), links == 16 ? 1 : 0) << links;
    }
}
