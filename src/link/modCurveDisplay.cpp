#include "link/modCurveDisplay.h"

#include "toolbox/modFormatNumber.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tormelle {

namespace {

/// The formatter writes "." when asked, so reading back does not depend on the locale. A text that
/// does not read as a single (the formatter reported a failure) leaves the value as it was: the
/// rounding also runs while a failed decoding unwinds and must not raise again.
float readBack(const QString& text, float value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return value;
    return static_cast<float>(number);
}

#if defined(__SSE2__)

/// The readers' rounding of four values at once in the usual case; `fine` marks the lanes it decided
/// (a value whose lane is not marked goes through DisplayRoundedReading).
///
/// The half unit goes on in double and the sum becomes a single m', as in the single-value path. With
/// d the decimals of m''s band, u = m' * 10^d, and the text's seven figures of m' cut to d decimals read
/// back as floor(u + delta) / 10^d, where delta = 0.5 * 10^(D - 6) for 10^D <= u < 10^(D + 1) (see
/// displayRounded). Outside the whole-number band u < 10^4. Its single u' = fl(u) is off u by at most
/// half a unit of u''s last place, which is below delta in every decade (the largest power of two
/// under 10^(D + 1) is below 10^(D + 1) * 0.84). Rounding to the nearest single is monotonic, so with
/// w = floor(u'):
///  - u' = w: u lies within that half unit of w, and either w <= u (floor w, far from w + 1) or u < w
///    closer than delta (the text rounds up to w): the figures kept are w in both cases;
///  - u' > w: w <= u < w + 1, and a gap 1 - (u' - w) above 6e-7 * u' leaves more than delta between u
///    and w + 1: the figures kept are w. A smaller gap (rare: the half unit keeps u off the whole
///    numbers of the usual curves) is left to the single-value path.
/// w / 10^d as a single is the correctly rounded quotient, as the single of the double quotient of the
/// single-value path is (the quotient lies far from any midpoint between two singles unless it is
/// one). m' is at least 0.0005, so its text never takes an exponent. The whole-number band rounds
/// halves away from zero; m' + 0.5 is exact below 2^23.
/// belowWhole: every value lies below 999.9 in magnitude, so neither it nor its sum with the half unit
/// (at most 0.05) reaches the whole-number band.
template <bool belowWhole>
inline __m128 RoundFour(__m128 v, __m128* fine)
{
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(std::numeric_limits<int32_t>::min()));
    // -0 counts as 0, as in the single-value path.
    const __m128 sign = _mm_and_ps(_mm_add_ps(v, _mm_setzero_ps()), signBit);
    const __m128 m = _mm_andnot_ps(signBit, v);
    const __m128 b3 = _mm_set1_ps(curve_display_detail::kBand3Decimals);
    const __m128 b2 = _mm_set1_ps(curve_display_detail::kBand2Decimals);
    const __m128 b1 = _mm_set1_ps(curve_display_detail::kBand1Decimal);

    // The half unit of m's band: the band masks are nested, so the bits of each band's half unit are
    // those of the next lower band's changed by the differences of the bands reached.
    const __m128 ge3 = _mm_cmpge_ps(m, b3);
    const __m128 ge2 = _mm_cmpge_ps(m, b2);
    const __m128 ge1 = belowWhole ? _mm_setzero_ps() : _mm_cmpge_ps(m, b1);
    const __m128d h3 = _mm_set1_pd(curve_display_detail::kHalfUnits[3]);
    const __m128d h2 = _mm_set1_pd(curve_display_detail::kHalfUnits[2]);
    const __m128d h1 = _mm_set1_pd(curve_display_detail::kHalfUnits[1]);
    const __m128d x32 = _mm_xor_pd(h3, h2);
    const __m128d x21 = _mm_xor_pd(h2, h1);
    const auto halfUnits = [&](__m128d in3, __m128d in2, __m128d in1) {
        return _mm_xor_pd(_mm_xor_pd(h3, _mm_and_pd(in3, x32)), _mm_xor_pd(_mm_and_pd(in2, x21), _mm_and_pd(in1, h1)));
    };
    const auto low = [](__m128 mask) { return _mm_castps_pd(_mm_unpacklo_ps(mask, mask)); };
    const auto high = [](__m128 mask) { return _mm_castps_pd(_mm_unpackhi_ps(mask, mask)); };
    const __m128d sumLow = _mm_add_pd(_mm_cvtps_pd(m), halfUnits(low(ge3), low(ge2), low(ge1)));
    const __m128d sumHigh = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(m, m)), halfUnits(high(ge3), high(ge2), high(ge1)));
    const __m128 mp = _mm_movelh_ps(_mm_cvtpd_ps(sumLow), _mm_cvtpd_ps(sumHigh));

    // 10^d of m''s band: 1000, less 900, 90 and 9 for each band limit reached.
    const __m128 g3 = _mm_cmpge_ps(mp, b3);
    const __m128 g2 = _mm_cmpge_ps(mp, b2);
    const __m128 g1 = belowWhole ? _mm_setzero_ps() : _mm_cmpge_ps(mp, b1);
    const __m128 p = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_set1_ps(1000.0F), _mm_and_ps(g3, _mm_set1_ps(900.0F))),
                                           _mm_and_ps(g2, _mm_set1_ps(90.0F))),
                                _mm_and_ps(g1, _mm_set1_ps(9.0F)));
    const __m128 u = _mm_mul_ps(mp, p);
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(u));
    const __m128 fraction = _mm_sub_ps(u, whole);
    const __m128 decided = _mm_or_ps(_mm_cmpeq_ps(fraction, _mm_setzero_ps()),
                                     _mm_cmpgt_ps(_mm_sub_ps(_mm_set1_ps(1.0F), fraction),
                                                  _mm_mul_ps(u, _mm_set1_ps(6e-7F))));
    const __m128 cut = _mm_div_ps(whole, p);
    // Curves mostly stay below the whole-number band: then the four are decided by the above alone.
    if (belowWhole || _mm_movemask_ps(g1) == 0) {
        *fine = decided;
        return _mm_or_ps(cut, sign);
    }
    const __m128 rounded = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(mp, _mm_set1_ps(0.5F))));
    // The whole-number band rounds the value of the seven-figure text: that differs from rounding m'
    // itself only when the fraction of m' lies within half a unit of the text's last figure of 0.5
    // (at most 0.05 below 10^6, exactly 0.5 above). Lanes that near 0.5 go to the single-value path.
    const __m128 fractionOfWhole = _mm_sub_ps(mp, _mm_cvtepi32_ps(_mm_cvttps_epi32(mp)));
    const __m128 offHalf = _mm_andnot_ps(signBit, _mm_sub_ps(fractionOfWhole, _mm_set1_ps(0.5F)));
    const __m128 farFromHalf = _mm_cmpge_ps(offHalf, _mm_set1_ps(0.06F));
    // NaN fails every comparison; infinity and the largest values are not below 2^23.
    *fine = _mm_or_ps(_mm_and_ps(_mm_and_ps(g1, farFromHalf), _mm_cmplt_ps(mp, _mm_set1_ps(8388608.0F))),
                      _mm_andnot_ps(g1, decided));
    return _mm_or_ps(_mm_or_ps(_mm_and_ps(g1, rounded), _mm_andnot_ps(g1, cut)), sign);
}

#endif

}  // namespace

void DisplayRoundReadings(float* values, int32_t count, bool fourDecimals)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (!fourDecimals) {
        for (; i + 4 <= count; i += 4) {
            __m128 fine;
            const __m128 v = _mm_loadu_ps(values + i);
            // NaN fails the comparison and takes the general path.
            const __m128 magnitude = _mm_andnot_ps(_mm_castsi128_ps(_mm_set1_epi32(std::numeric_limits<int32_t>::min())), v);
            const __m128 rounded = _mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(999.9F))) == 0xF
                ? RoundFour<true>(v, &fine)
                : RoundFour<false>(v, &fine);
            const int decided = _mm_movemask_ps(fine);
            if (decided == 0xF) {
                _mm_storeu_ps(values + i, rounded);
                continue;
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, rounded);
            for (int k = 0; k < 4; ++k)
                values[i + k] = (decided & (1 << k)) ? lanes[k] : DisplayRoundedReading(values[i + k], false);
        }
    }
#endif
    for (; i < count; ++i)
        values[i] = DisplayRoundedReading(values[i], fourDecimals);
}

float DisplayRoundedReadingByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, true, false, fourDecimals), value);
}

float DisplayRoundedCutByText(float value)
{
    return readBack(fkt_FormatSngToStr(value, true, true, false, false, false), value);
}

float curve_display_detail::roundedByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, false, false, fourDecimals), value);
}

}  // namespace tormelle
