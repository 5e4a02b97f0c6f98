#pragma once
// The reference curve of the envelope: the range its lower and upper reference curves span, which
// the graph scaling frames and the reference check boxes are enabled by.

namespace tormelle {

/// With the envelope status off (HSTA 0) or fewer than two reference points: intHkRefValid 0 and
/// nothing else changed. Otherwise intHkRefValid -1, sngHkRefBandMin the smallest value of
/// sngHkRefMin and sngHkRefBandMax the largest of sngHkRefMax over points 1 to intHkPointCount.
/// Failures (a table shorter than the point count) are reported.
void fkt_HkMinMaxReference();

}  // namespace tormelle
