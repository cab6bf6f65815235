// CParameterMathFunction: a value computed from argument values by one arithmetic operation
// (addition, subtraction, multiplication, division, exp2, log2) and a rounding mode.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CParameterValue;

class CParameterMathFunction
{
public:
    enum EOperation : int32_t
    {
        kNone = 0,
        kAddition = 1,
        kSubtraction = 2,
        kMultiplication = 3,
        kDivision = 4,
        kExp2 = 5,
        kLog2 = 6,
    };
    enum ERounding : int32_t
    {
        kNoRounding = 0,
        kRound = 1,
        kFloor = 2,
        kCeiling = 3,
    };

    CParameterMathFunction();
    virtual ~CParameterMathFunction();
    virtual CParameterMathFunction* Clone() const;
    CParameterMathFunction(const CParameterMathFunction&) = delete;
    CParameterMathFunction& operator=(const CParameterMathFunction&) = delete;

    int SetOperation(const CStdStr& operation);
    // "round" (also for a missing mode), "floor", "ceiling"; any other text no rounding.
    void SetRoundingMode(const CStdStr& mode);
    void Serialize(CArchive& archive);

    // Every argument is read with GetScaledDouble (a, b); the output is written only on success.
    int EvaluateDouble(double a, double b, double* result) const;
    // Halves away from zero; 0 for NaN and results outside the 64-bit range.
    int EvaluateInt64(double a, double b, int64_t* result) const;
    // Halves up; a negative result gives 0; 0 for NaN and results of 2^64 or more.
    int EvaluateUInt64(double a, double b, uint64_t* result) const;

    int32_t GetOperation() const { return m_operation; }
    int32_t GetRounding() const { return m_rounding; }
    void SetRounding(int32_t rounding) { m_rounding = rounding; }
    std::vector<std::unique_ptr<CParameterValue>>& GetArguments() { return m_arguments; }
    const std::vector<std::unique_ptr<CParameterValue>>& GetArguments() const { return m_arguments; }

private:
    int32_t m_operation = kNone;
    int32_t m_rounding = kNoRounding;
    std::vector<std::unique_ptr<CParameterValue>> m_arguments;
};
