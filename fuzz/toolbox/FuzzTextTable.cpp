// Fuzz target over the text table reader (the table file beside the program can be edited or
// damaged) and the filling of "%%" placeholders. A crash, a sanitizer report or a broken invariant
// (abort) is a finding. Invariants: a refused table names a line that exists; an accepted table
// holds, for every number it read, exactly the last text of that number, unescaped; filling a text
// leaves no more placeholders than it had.

#include "common/FuzzSupport.h"
#include "toolbox/modText.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = fuzz::InitQuietApplication();
    (void)initialised;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TextTable table;
    int badLine = 0;
    const bool ok = table.parse(bytes, &badLine);
    const int lines = static_cast<int>(QString::fromUtf8(bytes).count(QLatin1Char('\n'))) + 1;
    if (!ok)
        Check(badLine >= 1 && badLine <= lines);
    else
        Check(badLine == 0 && table.size() <= lines);

    // The same bytes read again into a filled table change only the numbers they hold.
    TextTable again;
    again.set(-1, QStringLiteral("kept"));
    again.parse(bytes);
    if (ok && !table.contains(-1))
        Check(again.entry(-1) == QStringLiteral("kept"));

    int filled = 0;
    for (auto it = table.all().constBegin(); it != table.all().constEnd() && filled < 64; ++it, ++filled) {
        Check(table.entry(it.key()) == it.value());
        const QString text = FormatInsertParam(it.value(), QStringLiteral("a"), QStringLiteral("b"));
        Check(text.count(QStringLiteral("%%")) <= it.value().count(QStringLiteral("%%")));
    }
    return 0;
}
