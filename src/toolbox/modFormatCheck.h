#pragma once
// Checks that a window's text box runs on every change or key: each puts the last accepted text (the
// kept text, one variable per box owned by the window) back when the new text breaks the box's rule.
// The checks work on a TextBoxState that the window fills from its box and applies afterwards, so they
// need no widget.

#include <QString>
#include <cstdint>

namespace tormelle {

/// What a text box hands to a check and what the check hands back.
struct TextBoxState {
    QString text;              ///< the box's text; a restore puts the kept text here
    int cursorPosition = 0;    ///< caret position (0 before the first character)
    int selectionLength = 0;   ///< length of the selection
    bool restored = false;     ///< out: the kept text was put back; the window sets text and caret
    bool wantsFocus = false;   ///< out: the window gives the box the focus
};

/// Results of the two checks that return one.
inline constexpr int kCheckAccepted = 1;
inline constexpr int kCheckRejected = -1;

/// The character of a code 0 to 255 in the ANSI code page; any other code gives the empty text.
QString fkt_FormatCharFromCode(qint64 code);

/// Length and character set: identifierOnly allows blank, "-", "0"-"9", "A"-"Z", "_", "a"-"z",
/// otherwise the codes 32 to 126. A text within the rule and maxLength becomes the kept text.
void sub_FormatCheckTxtLen(TextBoxState& box, int16_t maxLength, QString& keptText, bool identifierOnly);
/// Digits only and below 2147483646; an empty box is restored as well. Stores no accepted text.
void sub_FormatCheckTxtNumeric(TextBoxState& box, QString& keptText);
/// A number between minText and maxText (both included): kCheckAccepted, and the kept text becomes the
/// whole value. A text that is no number (text 7309 with the caption) or lies outside (text 7312) is
/// refused with a warning box, the kept text put back and kCheckRejected. An empty box with
/// emptyAllowed gives kCheckRejected without a message.
int fkt_FormatCheckTxtIsNumericValue(TextBoxState& box, const QString& minText, const QString& maxText,
                                     bool emptyAllowed, QString& keptText, const QString& caption);
/// One part of an IP address: digits within minimum and maximum. kCheckAccepted and the kept text
/// becomes the number without leading zeros; otherwise the kept text is put back and the caret goes
/// to the place of the rejected key. A selection or an empty box is left alone (kCheckRejected).
int fkt_FormatCheckIpAdressSegment(TextBoxState& box, QString& keptText, int16_t minimum, int16_t maximum);

}  // namespace tormelle
