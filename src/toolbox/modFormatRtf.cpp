/*
 * Builds one character format from the arguments and merges it into the box's current format, all
 * inside the error trap.
 */
#include "toolbox/modFormatRtf.h"

#include "toolbox/modErrorTrap.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextEdit>

namespace tormelle {

void sub_FormatSetRtfFormat(QTextEdit* box, bool emphasis1, bool emphasis2, int16_t size, int32_t fifth)
{
    TrapErrorsVoid("sub_FormatSetRtfFormat", [&] {
        if (box == nullptr)
            RaiseRuntimeError(kErrInvalidCall);
        QTextCharFormat format;
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        format.setFontWeight(emphasis1 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(emphasis2);
        // A size of 0 or less stays unset, so the merge below keeps the font size already there.
        if (size > 0)
            format.setFontPointSize(size);
        // The lowest byte is red: 0x000000FF becomes QColor(255, 0, 0).
        const auto colour = static_cast<uint32_t>(fifth);
        format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
        box->mergeCurrentCharFormat(format);
    });
}

}  // namespace tormelle
