#pragma once
// A label for a value that may be longer than its room: what does not fit ends in "…", and the whole
// text shows as the label's tool tip while it is shortened. The label keeps its whole text (text()),
// and says so through the property kElidesOnPurposeProperty, so that a look from outside knows the
// shortening is meant. A label that wraps its words shows the lines that fit its height, the last of
// them ending in "…".

#include <QLabel>

namespace tormelle {

/// The dynamic property (true) of a control that shows only part of its text on purpose; on a list,
/// the numbers of the columns (a list of them) whose cells are shortened on purpose.
inline constexpr const char* kElidesOnPurposeProperty = "elidesOnPurpose";

class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    /// Whether the text is shortened at the present width.
    bool isElided() const;
    /// Room for "…" only, so that a layout may make the label narrower than its text.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    /// The room the text has inside the label's frame and margins.
    QRect textRoom() const;
    /// The text broken into lines of that width (a label that wraps its words).
    QStringList wrappedLines(int width) const;
    /// How many lines the room shows whole (at least one).
    int shownLines() const;
};

}  // namespace tormelle
