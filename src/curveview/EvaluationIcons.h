#pragma once
// The pictures of the evaluation results that the result panels show beside each evaluation (overall
// result, windows, envelope, clinch thickness): good, good with warning, not good, and the trend
// warning. Drawn once per size with QPainter and kept, so a result always shows the same picture.

#include <QPixmap>

namespace tormelle {

enum class EvaluationIcon {
    Io,         ///< good: a white tick on a green disc
    Iow,        ///< good with warning: a black tick on a yellow disc
    Nio,        ///< not good: a white cross on a red disc
    TrendWarn,  ///< trend limit reached: a black "!" on a yellow triangle
};

/// The picture of a result, `size` pixels square.
QPixmap EvaluationResultIcon(EvaluationIcon kind, int size = 24);

}  // namespace tormelle
