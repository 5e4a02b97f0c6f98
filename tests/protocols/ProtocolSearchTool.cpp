// protocol-search: runs the protocol search engine from the command line and prints its rows.
//   protocol-search single|group|folder <root> [options]
// Options: --from YYYY-MM-DD, --to YYYY-MM-DD (default: the open range 1990-01-01 to 2099-01-01),
// --component, --charge, --serial, --program-name, --program-no, --station (patterns, default "*"),
// --result ok|nok|both or 0|1|2 (default both), --station-kind name|serial|group or 0|1|2 (default
// name), --group-files (folder: list group protocol files), --language en|de (default en),
// --decimal <separator> (default ".").
// Prints each row's columns tab-separated in list order, then "hits=<n> candidates=<m> opened=<k>".

#include "protocols/ProtocolRowModel.h"
#include "protocols/modProtocolSearch.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <cstdio>

using namespace tormelle;

namespace {

// Prints the reason and the option summary to stderr and hands back 2, so a caller can end the
// process with "return Usage(...)". The exit status then differs from the 0 of a search that ran,
// even one without hits.
int Usage(const char* why)
{
    std::fprintf(stderr, "protocol-search: %s\nusage: protocol-search single|group|folder <root> [--from YYYY-MM-DD] "
                         "[--to YYYY-MM-DD] [--component P] [--charge P] [--serial P] [--program-name P] "
                         "[--program-no P] [--station P] [--station-kind name|serial|group] [--result ok|nok|both] "
                         "[--group-files] [--language en|de] [--decimal SEP]\n",
                 why);
    return 2;
}

// Splits a date into the three texts the search functions take, month and day padded to two
// digits: 2024-05-03 gives "2024", "05", "03". Text that is no valid date returns false and leaves
// parts as it was.
bool ParseDate(const QString& text, QStringList* parts)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    *parts = {QString::number(d.year()), QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')),
              QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'))};
    return true;
}

// Gives the position of text in words, which must be in lower case since only text is lowered.
// Other text is read as a number, so "nok" and "1" both give 1; what is neither word nor number
// gives -1.
int Choice(const QString& text, const QStringList& words)
{
    const int i = words.indexOf(text.toLower());
    if (i >= 0)
        return i;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name, so args[0] is the mode and args[1] the root.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return Usage("a mode and a root are needed");
    const QString mode = args[0];
    QString root = args[1];
    // The table holds the defaults and is also the list of known options: the loop below refuses a
    // name that is no key here. An empty --from or --to means not given, which keeps the open
    // range.
    QHash<QString, QString> o{{"--component", "*"}, {"--charge", "*"},      {"--serial", "*"},
                              {"--program-name", "*"}, {"--program-no", "*"}, {"--station", "*"},
                              {"--result", "both"},  {"--station-kind", "name"}, {"--language", "en"},
                              {"--decimal", "."},    {"--from", ""},         {"--to", ""}};
    bool groupFiles = false;
    for (int i = 2; i < args.size(); ++i) {
        // This option takes no value and is no key of the table, so it must be handled before the
        // lookup, which would refuse it.
        if (args[i] == QLatin1String("--group-files")) {
            groupFiles = true;
            continue;
        }
        // The second test keeps args[i + 1] in range when an option name comes last.
        if (!o.contains(args[i]) || i + 1 >= args.size())
            return Usage(qPrintable(QStringLiteral("unknown option or missing value: ") + args[i]));
        o[args[i]] = args[i + 1];
        ++i;
    }
    // Language and separator are set after this call, so the command line has the last word over
    // what it sets up.
    sub_SystemInitPaths();
    intTextOffset() = o["--language"] == QLatin1String("de") ? 0 : kTextOffsetEnglish;
    appPaths().strDecimalSep = o["--decimal"];
    // Messages go to stderr, which leaves stdout to the rows and the count line.
    setErrorReporter([](const QString& message, int32_t, int16_t) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    QStringList from = {"1990", "01", "01"};
    QStringList to = {"2099", "01", "01"};
    if (!o["--from"].isEmpty() && !ParseDate(o["--from"], &from))
        return Usage("--from needs YYYY-MM-DD");
    if (!o["--to"].isEmpty() && !ParseDate(o["--to"], &to))
        return Usage("--to needs YYYY-MM-DD");
    // The position in the list is the code the search gets: ok is 0, nok 1, both 2.
    const int result = Choice(o["--result"], {"ok", "nok", "both"});
    const int kind = Choice(o["--station-kind"], {"name", "serial", "group"});
    if (result < 0 || kind < 0)
        return Usage("--result and --station-kind take a word or a number");

    ProtocolRowModel rows;
    ProtocolSearchSink sink;
    int32_t hits = 0;
    if (mode == QLatin1String("single")) {
        rows.setHeaders(ProtocolSearchSingleHeaders());
        hits = fkt_FileProtocolSearch(root, from[0], from[1], from[2], to[0], to[1], to[2], o["--component"],
                                      o["--charge"], o["--serial"], static_cast<int16_t>(result), o["--program-name"],
                                      o["--program-no"], o["--station"], static_cast<uint8_t>(kind), rows, sink);
    } else if (mode == QLatin1String("group")) {
        rows.setHeaders(ProtocolSearchGroupHeaders());
        hits = fkt_FileGroupProtocolSearch(root, from[0], from[1], from[2], to[0], to[1], to[2], o["--component"],
                                           o["--charge"], o["--serial"], static_cast<int16_t>(result), rows, sink);
    } else if (mode == QLatin1String("folder")) {
        rows.setHeaders(ProtocolSearchManualHeaders());
        // This mode takes just the root and the file kind; the date range and the patterns play no
        // part in it.
        hits = TrapErrors("fkt_FileListFolderProtocols", 0,
                          [&] { return fkt_FileListFolderProtocols(root, groupFiles, rows, sink); });
    } else {
        return Usage("the mode is single, group or folder");
    }
    for (int r = 0; r < rows.count(); ++r)
        std::printf("%s\n", rows.rowTexts(r).join(QLatin1Char('\t')).toUtf8().constData());
    // hits is what the search function returned, while the other two numbers were counted in the
    // sink during the walk.
    std::printf("hits=%d candidates=%d opened=%d\n", hits, sink.candidates, sink.opened);
    return 0;
}
