#pragma once
// The layout audit of the window tests: whether a window shows what it holds. For every visible
// control it measures, with the control's own font, the room its caption and its value need and the
// room they have (labels, buttons, check and option boxes, frame titles, text boxes, numeric fields,
// spin and date boxes, combo boxes, tab captions, list column headers, the texts that charts draw);
// it finds controls of one parent that overlap (a frame around a control is meant and passes),
// controls that reach outside their parent, controls under a frame's title and controls under a
// status bar, and a caption that touches the field beside it (a box, or the label of its value: less than
// a blank between its text and the field). A control that cuts its text on purpose says so with the property kElidesOnPurpose.
//
// Each finding names the window, the language, the control, the text and both widths, so that a
// failing check says what a user would see. The audit runs at the window's present (design) size and
// at its minimum size (AuditLayoutAtBothSizes), the latter as the window's own minimum-size rules
// make it when it is made as small as a user could.

#include "toolbox/ElidingLabel.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tormelle::test {

/// The dynamic property by which a control says that it shows only part of its text on purpose (a
/// path box that scrolls, a value label that ends in "…"): true. A list may instead hold the numbers
/// of the columns whose cells are shortened on purpose; its other columns are checked.
inline constexpr const char* kElidesOnPurpose = kElidesOnPurposeProperty;

/// Further checks that a test asks for (the flags of the argument checks).
enum LayoutCheck : int {
    /// The cells of the lists' rows in view: each text whole in its column, no column beyond the
    /// list's visible width (a list that scrolls sideways to its further columns on purpose says so
    /// with kScrollsOnPurposeProperty: its cells are still checked; kElidesOnPurpose skips the list).
    kCheckListCells = 1,
    /// The window's texts are fixed in one language on purpose (the service menu): no language pass.
    kCheckOneLanguage = 2,
};

/// One control that does not show what it holds.
struct LayoutFinding {
    QString window;    ///< the window's name as the test gave it
    QString language;  ///< "de", "en", "fr" or "it"
    QString control;   ///< object name of the control (its class and parent when it has none)
    QString problem;   ///< what is wrong: "text", "value", "title", "tab", "header", "overlap", ...
    QString text;      ///< the text that does not fit, or the other control
    int need = 0;      ///< pixels the text needs (for overlaps: the overlap's width)
    int have = 0;      ///< pixels the control gives it
    QRect place;       ///< the control in the window's coordinates
    QString describe() const;
};

/// "de", "en", "fr" or "it" for a text offset: the language part of a window dump's name.
QString LanguageSuffix(int textOffset);
/// A control of that kind with that object name at a place of its parent (for small windows that a
/// test builds itself).
template <typename T>
T* Put(QWidget* parent, const char* name, const QRect& place)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(place);
    return w;
}

/// The language of the text table's present offset.
QString CurrentLanguage();
/// The text offset of a language part ("de", "en", "fr", "it"); the present one for any other.
int TextOffsetOf(const QString& language);

/// The controls the audit looks at: visible, of this window, and not a part of another control.
QList<QWidget*> AuditedControls(QWidget* window);
/// A caption as a control shows it: without the marks of its access keys.
QString ShownCaption(const QString& text);

/// The longest legal name of that many characters as a user would type it: words of wide letters with
/// blanks between them (a name breaks between its words, never within one).
QString LongestName(int length);

/// The legal range of a numeric field that is narrower than the instrument's (-99999 to 99999).
struct FieldRange {
    QString field;  ///< object name
    double low = -99999.0;
    double high = 99999.0;
};
/// Gives every numeric field of the window (CWNumEdit, also on hidden pages) the widest value it
/// can legally hold: of its range's ends (and the ends less one step of its last decimal, so that
/// every decimal shows) the one whose text with the field's format is widest. Fields that `ranges`
/// does not name hold the instrument's range. Returns "name: text" of every field filled, in order.
QStringList FillWidestValues(QWidget* window, const QList<FieldRange>& ranges = {});

/// The findings of one window at its present size; language empty takes the present one.
QList<LayoutFinding> AuditLayoutFindings(QWidget* window, const QString& windowName, const QString& language = {},
                                         int checks = 0);
/// The same as lines of text (empty when the window shows everything whole).
QStringList AuditLayout(QWidget* window, const QString& windowName, const QString& language = {}, int checks = 0);
/// The controls that elide on purpose and do so now (their text longer than their room), as lines.
QStringList ElidedTexts(QWidget* window, const QString& windowName, const QString& language = {});
/// Whether the window (its frame, title bar included) lies within the free area of the screen it is on
/// and is no larger: a line each for what is not ("larger than the screen", "beyond the screen").
/// Checked where a window opens at a size it keeps or computes itself, not at a size a test gave it.
QStringList AuditWindowOnScreen(QWidget* window, const QString& windowName);

/// Whether a window just shown and active gives the keyboard to one of its controls (visible, enabled,
/// taking the focus by Tab) and Tab moves it on to another: a line for each that it does not. A window
/// with nothing that takes the keyboard passes.
QStringList AuditFirstFocus(QWidget* window, const QString& windowName);

/// The audit at the present size and again at the window's minimum size (the window made as small as a
/// user could make it, its own minimum-size rules applied); the size is put back afterwards. Each line
/// says at which of the two sizes it was found. A window that is shown is also checked to stand whole on
/// its screen (AuditWindowOnScreen). With TORMELLE_SCREENSHOT_DIR set, the window is dumped
/// at both sizes as <windowName>_<language> and <windowName>_minimum_<language>. The language pass
/// (LanguageAudit.h) runs at the present size, and a dialog that is shown is made active and asked to
/// give the keyboard to a control that Tab moves on from (AuditFirstFocus).
QStringList AuditLayoutAtBothSizes(QWidget* window, const QString& windowName, const QString& language = {},
                                   int checks = 0);

}  // namespace tormelle::test

/// Expects no findings, and shows each finding on a line of its own when there are some.
#define EXPECT_LAYOUT_CLEAN(findings)                                                                   \
    do {                                                                                                \
        const QStringList layoutFindings_ = (findings);                                                 \
        EXPECT_TRUE(layoutFindings_.isEmpty()) << layoutFindings_.join(QLatin1Char('\n')).toStdString(); \
    } while (false)
