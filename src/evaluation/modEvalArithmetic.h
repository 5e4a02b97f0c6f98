#pragma once
// Arithmetic of the evaluations as the instrument's data types carry it: sums of raw 16-bit values
// stay 16-bit, Y sums 32-bit, scaled values single precision, and a result outside its type's range
// raises overflow (6) instead of wrapping; a division by zero raises error 11 instead of going on
// with infinity. Built on the run time's conversions.

#include "toolbox/modConvert.h"

#include <cstdint>
#include <limits>

namespace tormelle {

// The integer results are those of the run time's conversion of the double result (CInt, CLng): a sum
// or difference of two 32-bit numbers is exact in a double, and so is a product within the 32-bit
// range; a product beyond it stays beyond it when rounded to a double. So the exact result, checked
// against the type's range, is the conversion's result, without its rounding.

/// The exact result as the type T, or overflow (6) outside T's range.
template <typename T>
inline T IntegerInRange(int64_t exact)
{
    if (exact < std::numeric_limits<T>::min() || exact > std::numeric_limits<T>::max())
        RaiseRuntimeError(kErrOverflow);
    return static_cast<T>(exact);
}

inline int16_t Int16Sum(int32_t a, int32_t b) { return IntegerInRange<int16_t>(static_cast<int64_t>(a) + b); }
inline int16_t Int16Diff(int32_t a, int32_t b) { return IntegerInRange<int16_t>(static_cast<int64_t>(a) - b); }
inline int16_t Int16Product(int32_t a, int32_t b) { return IntegerInRange<int16_t>(static_cast<int64_t>(a) * b); }

inline int32_t Int32Sum(int32_t a, int32_t b) { return IntegerInRange<int32_t>(static_cast<int64_t>(a) + b); }
inline int32_t Int32Diff(int32_t a, int32_t b) { return IntegerInRange<int32_t>(static_cast<int64_t>(a) - b); }
inline int32_t Int32Product(int32_t a, int32_t b) { return IntegerInRange<int32_t>(static_cast<int64_t>(a) * b); }

// A single-precision result of two singles is the double result rounded once, so these give the
// same bits as single arithmetic.
inline float SngSum(float a, float b) { return CSng(static_cast<double>(a) + b); }
inline float SngDiff(float a, float b) { return CSng(static_cast<double>(a) - b); }
inline float SngProduct(float a, float b) { return CSng(static_cast<double>(a) * b); }
inline float SngDiv(float a, float b)
{
    if (b == 0.0F)
        RaiseRuntimeError(kErrDivisionByZero);
    return CSng(static_cast<double>(a) / b);
}

}  // namespace tormelle
