#pragma once
// Point arrays as the curve conversions and the shared curve records hold them: indexed from a lower
// bound (normally 1), resized only on purpose, and every access outside the bounds raises run-time
// error 9 (subscript out of range) instead of touching memory. A curve table holds one row of points
// per curve, the curve number first.

#include "records/RuntimeError.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace tormelle {

/// Points of one row of a curve table (the longest curve the instrument delivers).
inline constexpr int16_t kCurvePointCapacity = 4000;

/// A one-dimensional array with a lower and an upper bound. Without elements it counts as not
/// dimensioned: asking for its bounds then raises error 9.
template <typename T>
class PointArray {
public:
    PointArray() = default;
    /// [1..values.size()] holding the values (not dimensioned when the list is empty).
    PointArray(std::initializer_list<T> values) : m_values(values) {}

    bool isAllocated() const { return !m_values.empty(); }

    /// Fresh [1..upper], every element zero. An upper bound below 1 raises error 9.
    void redim(int32_t upper) { redim(1, upper); }
    /// Fresh [lower..upper], every element zero.
    void redim(int32_t lower, int32_t upper)
    {
        if (upper < lower)
            RaiseRuntimeError(kErrSubscript);
        const size_t size = static_cast<size_t>(static_cast<int64_t>(upper) - lower + 1);
        if (std::is_trivially_copyable_v<T> && m_values.capacity() >= size && m_values.capacity() / 2 <= size) {
            // Numbers of an array of about the same size are cleared in place: a curve read every
            // cycle takes no fresh memory each time.
            m_values.assign(size, T{});
        } else {
            std::vector<T> fresh(size);
            m_values.swap(fresh);
        }
        m_lower = lower;
    }
    /// [1..upper] for a reader that writes each element before it is read: the memory is kept and
    /// the elements are not cleared (only ones beyond the old size are 0). An upper bound below 1
    /// raises error 9.
    void redimForOverwrite(int32_t upper)
    {
        if (upper < 1)
            RaiseRuntimeError(kErrSubscript);
        m_values.resize(static_cast<size_t>(upper));
        m_lower = 1;
    }
    /// [lower..upper] keeping the lower bound and the values that still fit; a new array is [1..upper].
    void redimPreserve(int32_t upper)
    {
        const int32_t lower = isAllocated() ? m_lower : 1;
        if (upper < lower)
            RaiseRuntimeError(kErrSubscript);
        m_values.resize(static_cast<size_t>(static_cast<int64_t>(upper) - lower + 1));
        m_lower = lower;
    }
    /// Back to not dimensioned.
    void erase()
    {
        m_values.clear();
        m_values.shrink_to_fit();
        m_lower = 1;
    }

    int32_t lbound() const
    {
        if (!isAllocated())
            RaiseRuntimeError(kErrSubscript);
        return m_lower;
    }
    int32_t ubound() const
    {
        if (!isAllocated())
            RaiseRuntimeError(kErrSubscript);
        return m_lower + static_cast<int32_t>(m_values.size()) - 1;
    }
    /// The upper bound, 0 when the array is not dimensioned.
    int32_t uboundOrZero() const { return isAllocated() ? ubound() : 0; }

    T& operator()(int32_t index) { return m_values[offsetOf(index)]; }
    const T& operator()(int32_t index) const { return m_values[offsetOf(index)]; }

    /// The elements in order, from the lower bound on.
    const std::vector<T>& values() const { return m_values; }
    std::vector<T>& values() { return m_values; }

    bool operator==(const PointArray& other) const = default;

private:
    size_t offsetOf(int32_t index) const
    {
        const int64_t offset = static_cast<int64_t>(index) - m_lower;
        if (offset < 0 || offset >= static_cast<int64_t>(m_values.size()))
            RaiseRuntimeError(kErrSubscript);
        return static_cast<size_t>(offset);
    }

    int32_t m_lower = 1;
    std::vector<T> m_values;
};

/// A curve table [1..curves][1..points]: one row of points per curve, the curve number first.
template <typename T>
class CurveTable {
public:
    bool isAllocated() const { return m_curves > 0; }

    /// Fresh [1..curves][1..points], every element zero. Bounds below 1 raise error 9.
    void redim(int32_t curves, int32_t points = kCurvePointCapacity)
    {
        if (curves < 1 || points < 1)
            RaiseRuntimeError(kErrSubscript);
        const size_t size = static_cast<size_t>(curves) * static_cast<size_t>(points);
        if (m_values.capacity() >= size && m_values.capacity() / 2 <= size) {
            // A table of about the same size is cleared in place (no fresh memory to fault in).
            m_values.assign(size, T{});
        } else {
            std::vector<T> fresh(size);
            m_values.swap(fresh);
        }
        m_curves = curves;
        m_points = points;
    }
    void erase()
    {
        m_values.clear();
        m_values.shrink_to_fit();
        m_curves = 0;
        m_points = 0;
    }

    /// Upper bound of the curve index; error 9 when the table is not dimensioned.
    int32_t curveUbound() const
    {
        if (!isAllocated())
            RaiseRuntimeError(kErrSubscript);
        return m_curves;
    }
    /// Upper bound of the point index; error 9 when the table is not dimensioned.
    int32_t pointUbound() const
    {
        if (!isAllocated())
            RaiseRuntimeError(kErrSubscript);
        return m_points;
    }

    T& operator()(int32_t curve, int32_t point) { return m_values[offsetOf(curve, point)]; }
    const T& operator()(int32_t curve, int32_t point) const { return m_values[offsetOf(curve, point)]; }

    /// The first element of a curve's row (point 1); the row holds pointUbound() elements.
    T* row(int32_t curve) { return m_values.data() + offsetOf(curve, 1); }
    const T* row(int32_t curve) const { return m_values.data() + offsetOf(curve, 1); }

    bool operator==(const CurveTable& other) const = default;

private:
    size_t offsetOf(int32_t curve, int32_t point) const
    {
        if (curve < 1 || curve > m_curves || point < 1 || point > m_points)
            RaiseRuntimeError(kErrSubscript);
        return static_cast<size_t>(curve - 1) * static_cast<size_t>(m_points) + static_cast<size_t>(point - 1);
    }

    int32_t m_curves = 0;
    int32_t m_points = 0;
    std::vector<T> m_values;
};

}  // namespace tormelle
