/*
 * Computes one number from a list of owned argument values. EvaluateDouble does the arithmetic and
 * applies floor or ceiling; the two integer evaluators call it and then round its result to their
 * type. Arguments that cannot be read are skipped where the operation allows it, and otherwise
 * make the evaluation answer 0. Clone and Serialize carry the operation, the rounding mode and the
 * arguments in order, since order matters for subtraction and division.
 */
#include "parameters/model/ParameterMathFunction.h"

#include "core/archive/Archive.h"
#include "parameters/model/ArchiveNesting.h"
#include "parameters/model/ParameterValue.h"
#include "parameters/model/ScaledConversion.h"

#include <cfloat>
#include <cmath>

namespace
{
constexpr double kDivisionByNonPositive = 3.4028234663852886e38;  // the largest single-precision value
}

CParameterMathFunction::CParameterMathFunction() = default;

CParameterMathFunction::~CParameterMathFunction() = default;

CParameterMathFunction* CParameterMathFunction::Clone() const
{
    auto* clone = new CParameterMathFunction();
    clone->m_operation = m_operation;
    clone->m_rounding = m_rounding;
    for (const auto& argument : m_arguments)
    {
        // The arguments are held by unique_ptr, so each is cloned and the copy shares none of them
        // with the source.
        clone->m_arguments.emplace_back(CParameterValue::Clone(*argument));
    }
    return clone;
}

int CParameterMathFunction::SetOperation(const CStdStr& operation)
{
    static const char* const kNames[] = {"addition", "subtraction", "multiplication", "division", "exp2", "log2"};
    m_operation = kNone;
    for (int32_t code = kAddition; code <= kLog2; ++code)
    {
        // The names must stay in the order of EOperation, as the code is the index plus one:
        // "division" at index 3 is code 4. An unknown name leaves kNone, for which EvaluateDouble
        // answers 0.
        if (operation == kNames[code - 1])
        {
            m_operation = code;
        }
    }
    return 1;
}

void CParameterMathFunction::SetRoundingMode(const CStdStr& mode)
{
    m_rounding = mode.empty() || mode == "round" ? kRound : mode == "floor" ? kFloor : mode == "ceiling" ? kCeiling : kNoRounding;
}

void CParameterMathFunction::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        archive << m_operation << m_rounding << static_cast<uint32_t>(m_arguments.size());
        for (const auto& argument : m_arguments)
        {
            argument->Serialize(archive);
        }
        return;
    }
    m_arguments.clear();
    try
    {
        archive >> m_operation >> m_rounding;
        // A value's archive form is well over 16 bytes.
        const uint32_t count = archive.ReadElementCount(16);
        for (uint32_t i = 0; i < count; ++i)
        {
            const CArchiveNesting nesting(archive);
            auto argument = std::make_unique<CParameterValue>();
            argument->Serialize(archive);
            m_arguments.push_back(std::move(argument));
        }
    }
    catch (...)
    {
        // A failed read leaves an empty function instead of a partly filled one, and the exception
        // still reaches the caller.
        m_arguments.clear();
        m_operation = kNone;
        m_rounding = kNoRounding;
        throw;
    }
}

int CParameterMathFunction::EvaluateDouble(double a, double b, double* result) const
{
    if (result == nullptr || m_arguments.empty())
    {
        return 0;
    }
    double first = 0.0;
    const bool firstRead = m_arguments.front()->GetScaledDouble(a, b, &first);
    double value = 0.0;
    switch (m_operation)
    {
    case kAddition:
    case kMultiplication:
    {
        bool anyRead = false;
        // Starts from the neutral element, so unreadable arguments drop out: 2, unreadable, 5
        // gives 7 as a sum and 10 as a product. Only when none can be read does the evaluation
        // fail.
        value = m_operation == kAddition ? 0.0 : 1.0;
        for (const auto& argument : m_arguments)
        {
            double number = 0.0;
            if (argument->GetScaledDouble(a, b, &number))
            {
                value = m_operation == kAddition ? value + number : value * number;
                anyRead = true;
            }
        }
        if (!anyRead)
        {
            return 0;
        }
        break;
    }
    case kSubtraction:
    case kDivision:
    {
        // The first argument is the minuend or dividend and cannot be skipped; later ones apply
        // from left to right, so 10, 3, 2 subtracts to 5.
        if (!firstRead)
        {
            return 0;
        }
        value = first;
        bool anyUsed = false;
        for (size_t i = 1; i < m_arguments.size(); ++i)
        {
            double number = 0.0;
            if (!m_arguments[i]->GetScaledDouble(a, b, &number))
            {
                continue;
            }
            anyUsed = true;
            // A divisor that is zero, negative or NaN ends the evaluation with the fixed value and
            // success, before later arguments and the rounding step; the negated comparison is
            // what catches NaN.
            if (m_operation == kSubtraction)
            {
                value -= number;
            }
            else if (!(number > 0.0))
            {
                *result = kDivisionByNonPositive;
                return 1;
            }
            else
            {
                value /= number;
            }
        }
        // At least one readable argument after the first is required; a lone minuend or dividend
        // is no result.
        if (!anyUsed)
        {
            return 0;
        }
        break;
    }
    case kExp2:
        if (!firstRead)
        {
            return 0;
        }
        // Exp2 and log2 use the first argument only and ignore further ones.
        value = std::pow(2.0, first);
        break;
    case kLog2:
        if (!firstRead)
        {
            return 0;
        }
        value = std::log(first) / std::log(2.0);
        break;
    default:
        return 0;
    }
    // Only floor and ceiling act here; with kRound a result of 2.5 stays 2.5, and rounding to a
    // whole number is left to the integer evaluators.
    if (m_rounding == kFloor)
    {
        value = std::floor(value);
    }
    else if (m_rounding == kCeiling)
    {
        value = std::ceil(value);
    }
    *result = value;
    return 1;
}

int CParameterMathFunction::EvaluateInt64(double a, double b, int64_t* result) const
{
    double value = 0.0;
    return result != nullptr && EvaluateDouble(a, b, &value) && RoundToInt64(value, result) ? 1 : 0;
}

int CParameterMathFunction::EvaluateUInt64(double a, double b, uint64_t* result) const
{
    double value = 0.0;
    // NaN is rejected first because the comparison with 0.0 below is false for it and would let it
    // through to the rounding.
    if (result == nullptr || !EvaluateDouble(a, b, &value) || std::isnan(value))
    {
        return 0;
    }
    if (value < 0.0)
    {
        *result = 0;
        return 1;
    }
    return RoundToUInt64(value, result);
}
