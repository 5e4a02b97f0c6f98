#include "reports/modReportParameter.h"

#include "link/modCurveCodec.h"
#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportJob.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace tormelle {

namespace {

constexpr int kTextBasicSettings = 3955;
constexpr int kTextProgramNo = 3952;
constexpr int kTextDeviceParameter = 6912;

QString SectionOf(int entry)
{
    return entry == kPrintEntryBasicSettings ? QStringLiteral("COMMON") : QStringLiteral("PROGRAM") + QString::number(entry);
}

/// The number of values of a list key's joined text (compressed or plain hexadecimal list).
int ListValueCount(const QString& joined)
{
    if (joined.isEmpty())
        return 0;
    const QString plain = fkt_FormatConvComprHexBufIntoHexList(joined);
    return static_cast<int>((plain.isEmpty() ? joined : plain).split(QLatin1Char(','), Qt::SkipEmptyParts).size());
}

/// The keys of one section as stored, the pieces of a list key joined into one line.
QList<ParameterPrintLine> SectionLines(int entry, const QString& path)
{
    QList<ParameterPrintLine> lines;
    const QString section = SectionOf(entry);
    const auto document = IniEngine::instance().document(path);
    if (!document)
        return lines;
    static const QRegularExpression piece(QStringLiteral("^(.*?)(\\d+)$"));
    QStringList listKeysDone;
    for (const QByteArray& entryLine : document->sectionEntries(section.toLatin1())) {
        const qsizetype eq = entryLine.indexOf('=');
        const QString key = QString::fromLatin1(entryLine.left(eq));
        const QString value = QString::fromLatin1(entryLine.mid(eq + 1));
        const QRegularExpressionMatch m = piece.match(key);
        if (m.hasMatch() && IsListKey(m.captured(1))) {
            const QString list = m.captured(1);
            if (listKeysDone.contains(list))
                continue;
            listKeysDone << list;
            QString joined;
            fkt_SystemGetPrivateProfileString(section, list, QString(), joined, 1 << 30, path);
            lines.append({entry, list, QString::number(ListValueCount(joined))});
            continue;
        }
        // The instrument's menu passwords are stored enciphered and never printed.
        const bool secret = key.compare(QLatin1String("MPAS"), Qt::CaseInsensitive) == 0
                            || key.compare(QLatin1String("UPAS"), Qt::CaseInsensitive) == 0;
        lines.append({entry, key, secret && !value.isEmpty() ? QStringLiteral("****") : value});
    }
    if (lines.isEmpty())
        lines.append({entry, QString(), QString()});
    return lines;
}

void Var(ReportEngine& engine, const char* name, const QString& value)
{
    if (engine.defineVariable(QLatin1String(name), value, kReportKindText) < 0)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("The report variable %1 could not be defined.").arg(QLatin1String(name)));
}

void Field(ReportEngine& engine, const char* name, const QString& value)
{
    if (engine.defineField(QLatin1String(name), value, kReportKindText) < 0)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("The report field %1 could not be defined.").arg(QLatin1String(name)));
}

/// The lines of the running job (built at its first line).
QList<ParameterPrintLine>& JobLines()
{
    static QList<ParameterPrintLine> lines;
    return lines;
}

}  // namespace

QList<ParameterPrintLine> fkt_ReportParameterLines()
{
    const ParameterPrintout& p = parameterPrintout();
    QList<ParameterPrintLine> lines;
    IniEngine::instance().invalidate(p.labFullFilename);
    // The basic settings first, then the programs in their order.
    for (int entry : {8, 0, 1, 2, 3, 4, 5, 6, 7}) {
        if (p.intPrintoutSelection[static_cast<size_t>(entry)] == -1 && p.intFileProgramPresent[static_cast<size_t>(entry)] == -1)
            lines += SectionLines(entry, p.labFullFilename);
    }
    return lines;
}

int16_t fkt_ReportPrintoutParameter(int32_t page, int32_t& percentage, int32_t& finished)
{
    return TrapErrors<int16_t>("fkt_ReportPrintoutParameter", int16_t(0), [&]() -> int16_t {
        QList<ParameterPrintLine>& lines = JobLines();
        if (page == 1)
            lines = fkt_ReportParameterLines();
        ReportEngine& engine = reportEngine();
        const ParameterPrintout& p = parameterPrintout();
        const int index = page - 1;
        if (lines.isEmpty() || index < 0 || index >= lines.size()) {
            finished = 1;
            return int16_t(0);
        }
        const ParameterPrintLine& line = lines[index];
        if (page == 1) {
            engine.defineVariable(QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo(), kReportKindPictureFile);
            Var(engine, "T_HEADER", appPaths().strDeviceKind + QLatin1Char(' ') + fkt_SystemGetText(kTextDeviceParameter));
            Var(engine, "T_DATE", QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
            Var(engine, "T_FILE_NAME", p.labFilename);
            Var(engine, "T_DEVICE_INFO", QString(p.labFileInfo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
            Var(engine, "T_SIGNATURE_LABEL", p.labSignatureInfo);
            Var(engine, "T_SIGNATURE", p.labSignatureInfoValue);
            Var(engine, "T_FILE_DATE_LABEL", p.labFileDate);
            Var(engine, "T_FILE_DATE", p.labFileDateValue);
            Var(engine, "T_FOOTNOTETEXT", appSettings().strFootnoteText);
        }
        QString section = fkt_SystemGetText(kTextBasicSettings);
        if (line.entry != kPrintEntryBasicSettings)
            section = fkt_SystemGetText(kTextProgramNo) + QLatin1Char(' ') + QString::number(line.entry) + QStringLiteral(" - ")
                      + p.strFileProgramName[static_cast<size_t>(line.entry)];
        Var(engine, "T_SECTION", section);
        Field(engine, "TBL_KEY", line.key);
        Field(engine, "TBL_VALUE", line.value);
        percentage = static_cast<int32_t>(100 * page / lines.size());
        if (page >= lines.size())
            finished = 1;
        return int16_t(-1);
    });
}

namespace {

ReportJobMember ParameterMember()
{
    ReportJobMember member;
    member.templateName = QStringLiteral("Parameter.lst");
    member.definer = fkt_ReportPrintoutParameter;
    member.title = fkt_SystemGetText(kTextParameterPrintTitle);
    member.destinationValue = QString::fromLatin1(kValueParameterDestination);
    member.procName = QStringLiteral("fkt_ReportPrintoutParameterExt");
    member.tableLineErrorEnds = true;
    // Each entry begins on a page of its own.
    member.newPageBefore = [](int32_t page) {
        const QList<ParameterPrintLine>& lines = JobLines();
        const int index = page - 1;
        return index > 0 && index < lines.size() && lines[index].entry != lines[index - 1].entry;
    };
    return member;
}

}  // namespace

int32_t fkt_ReportPrintoutParameterExt(QWidget* parent) { return fkt_ReportRunJob(ParameterMember(), parent); }

void sub_ReportParameterDesigner(QWidget* parent)
{
    sub_ReportOpenDesigner(ParameterMember(), fkt_SystemGetText(kTextParameterDesignerTitle), parent);
}

}  // namespace tormelle
