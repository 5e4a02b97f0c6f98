#include "reports/modReportProtocolList.h"

#include "records/AppSettings.h"
#include "records/CurveArrayHeader.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportDefine.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"

#include <QAbstractItemView>

namespace tormelle {

namespace {

// ReportList finds a list widget by window name and list name. Both windows are asked for a list
// called lvwProtocols, so the window name alone decides whether the protocol list or the members
// of a group are read.
const QString kProtocolForm = QStringLiteral("frmProtocol");
const QString kGroupForm = QStringLiteral("frmGroupProtocol");

QString Label(int number) { return T(number) + QLatin1Char(':'); }

void Var(ReportEngine& engine, const char* name, const QString& value)
{
    ReportDefineVariable(engine, QLatin1String(name), value);
}

// Takes a QString name, unlike Var, because callers also build field names from a prefix and a
// column name.
void Field(ReportEngine& engine, const QString& name, const QString& value) { ReportDefineField(engine, name, value); }

/// The page variables of both lists (printed line 1 only).
void ListPageVariables(ReportEngine& engine, int header, int32_t total)
{
    const PrintoutOptions& options = printoutOptions();
    ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
    Var(engine, "T_FOOTNOTETEXT", appSettings().strFootnoteText);
    Var(engine, "T_HEADER", T(header));
    Var(engine, "T_EDITOR_NAME", options.strName);
    Var(engine, "T_COMPANY_NAME", options.strCompany);
    Var(engine, "T_TOTAL_PROTOCOLS", T(4871) + QLatin1Char(' ') + QString::number(total));
    Var(engine, "T_DATE", ReportDateText());
    Var(engine, "T_TORMELLE", appPaths().strProductTitle);
    Var(engine, "T_TORMELLE_VERSION", ReportVersionText());
}

/// One line of a list report: the columns of `list` under their field names (header fields with the
/// column headers on line 1).
int16_t ListLine(const QString& procName, const QString& formName, const QString& listName, int header,
                 const QStringList& fields, int32_t number, int32_t& percentage, int32_t& finished, int32_t row,
                 int32_t total, int16_t pageCount, int16_t page)
{
    return RunReportDefiner(procName, finished, [&] {
        ReportEngine& engine = reportEngine();
        percentage = ReportPercent(number, total);
        const QAbstractItemView& list = ReportList(formName, listName);
        // The running number and the list row are separate parameters: the page head and the
        // column headers depend on the number, the cells on the row. The head therefore goes with
        // the first printed line, whichever row that line shows.
        if (number == 1) {
            ListPageVariables(engine, header, total);
            engine.printPageObjects();
        }
        // Defined on every line, because page and pageCount arrive anew with each call and can
        // change in the middle of the list.
        Var(engine, "T_PAGE", FormatInsertParam(T(4832), QString::number(page), QString::number(pageCount)));
        if (number == 1) {
            // ReportListHeader counts columns from 1, ReportListItem from 0. For BATCH, the fourth
            // name, c is 4: the header is read at 4 and the cell at 3, which is the same column.
            for (int c = 1; c <= fields.size(); ++c)
                Field(engine, QStringLiteral("T_") + fields[c - 1], ReportListHeader(list, c));
        }
        for (int c = 1; c <= fields.size(); ++c)
            Field(engine, fields[c - 1], ReportListItem(list, row, c - 1));
        // The end depends on the row, not on the running number. With a total of 3, rows 1 and 2
        // leave the flag alone and row 3 sets it; a total of 0 ends the list after the first call.
        if (row >= total)
            finished = 1;
    });
}

}  // namespace

int16_t fkt_ReportPrintProtocolList(int32_t& number, int32_t& percentage, int32_t& finished, int32_t row,
                                    int32_t total, int16_t pageCount, int16_t page)
{
    // The position of a name is the list column it prints: STATUS is subitem 0 and DEVICE is
    // subitem 9. A column moved or inserted in the list needs the same change here.
    static const QStringList fields{"STATUS", "DATE", "COMPONENT", "BATCH", "SERIAL", "PROG_NAME", "PROG_NO", "STATION", "GROUP_CAPTION", "DEVICE"};
    return ListLine(QStringLiteral("fkt_ReportPrintProtocolList"), kProtocolForm, QStringLiteral("lvwProtocols"), 4870, fields,
                    number, percentage, finished, row, total, pageCount, page);
}

int16_t fkt_ReportPrintGroupProtocolList(int32_t& number, int32_t& percentage, int32_t& finished, int32_t row,
                                         int32_t total, int16_t pageCount, int16_t page)
{
    // Subitems 0 to 7 in list order. fkt_ReportPrintGroupProtocol reads the same columns by number
    // (5 for REMARK, 6 for DEVICES, 7 for TIME), so a change of the order has to be made in both
    // places.
    static const QStringList fields{"STATUS", "DATE", "COMPONENT", "BATCH", "SERIAL", "REMARK", "DEVICES", "TIME"};
    return ListLine(QStringLiteral("fkt_ReportPrintGroupProtocolList"), kGroupForm, QStringLiteral("lvwGroupProtocols"), 4878,
                    fields, number, percentage, finished, row, total, pageCount, page);
}

int16_t fkt_ReportPrintProtocolArray(int32_t& line, int32_t& percentage, int32_t& finished, int32_t curveCount)
{
    return RunReportDefiner(QStringLiteral("fkt_ReportPrintProtocolArray"), finished, [&] {
        ReportEngine& engine = reportEngine();
        const CurveArrayHeader& header = curveArrayHeader();
        auto b = [&header](int index) -> const QString& { return header.strText.at(static_cast<size_t>(index)); };
        const PrintoutOptions& options = printoutOptions();
        percentage = ReportPercent(line, 8);
        if (line == 1) {
            ReportDefinePictureHandle(engine, QStringLiteral("Z_GRAPHIC"), imgImage().handle);
            ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
            Var(engine, "T_FOOTNOTETEXT", appSettings().strFootnoteText);
            Var(engine, "T_HEADER", T(4872));
            Var(engine, "T_EDITOR_NAME", options.strName);
            Var(engine, "T_COMPANY_NAME", options.strCompany);
            Var(engine, "T_TOTAL_PROTOCOLS", T(4873) + QLatin1Char(' ') + QString::number(curveCount));
            Var(engine, "T_PAGE", T(5206) + QStringLiteral("1"));
            Var(engine, "T_DATE", ReportDateText());
            Var(engine, "T_TORMELLE", appPaths().strProductTitle);
            Var(engine, "T_TORMELLE_VERSION", ReportVersionText());
            engine.printPageObjects();
        }
        QString p11;
        QString p12;
        QString p2;
        QString p3;
        switch (line) {
        case 2: p2 = T(4874); p11 = T(4875); p12 = b(1); break;
        case 3: p2 = T(4874); p11 = T(4876); p12 = b(2); break;
        case 4:
            p2 = T(4877);
            if (!b(4).isEmpty()) {
                p11 = T(2807); p12 = b(3);
            } else {
                // Curves of different sources: the source alone, then the description line.
                p3 = b(3);
                line = 7;
            }
            break;
        case 5:
            // Without entry 6 the line is still used up and comes out empty; the counter is not
            // moved here.
            if (!b(6).isEmpty()) {
                p2 = T(4877); p11 = T(8810) + QLatin1Char(':'); p12 = b(6);
            }
            break;
        case 6: p2 = T(4877); p11 = T(8615); p12 = b(4); break;
        case 7: p2 = T(4877); p11 = T(8614); p12 = b(5); break;
        case 8: p2 = T(5110); p3 = options.strDescription; break;
        default: break;
        }
        Field(engine, QStringLiteral("TBL_P1_1"), p11);
        Field(engine, QStringLiteral("TBL_P1_2"), p12);
        Field(engine, QStringLiteral("TBL_P2"), p2);
        Field(engine, QStringLiteral("TBL_P3"), p3);
        if (line > 7)
            finished = 1;
    });
}

int16_t fkt_ReportPrintGroupProtocol(int32_t& member, int32_t& percentage, int32_t& finished, int32_t total,
                                     int32_t row, int32_t& page)
{
    return RunReportDefiner(QStringLiteral("fkt_ReportPrintGroupProtocol"), finished, [&] {
        ReportEngine& engine = reportEngine();
        const PrintoutOptions& options = printoutOptions();
        // Progress follows the group protocol, not the member: all member lines of row 2 of 4
        // report the same percentage.
        percentage = ReportPercent(row, total);
        const QAbstractItemView& groups = ReportList(kGroupForm, QStringLiteral("lvwGroupProtocols"));
        // The member list is read as it stands; nothing here fills it for the group in `row`. The
        // caller must have loaded that group's members before member 1 is printed.
        const QAbstractItemView& members = ReportList(kGroupForm, QStringLiteral("lvwProtocols"));
        auto group = [&](int subItem) { return ReportListItem(groups, row, subItem); };
        if (member == 1) {
            // Subitem 8 holds the file path, one column beyond those the group list prints. The
            // checksum is worked out from it at member 1 only, so once for each group protocol and
            // not for each line.
            const QString path = group(8);
            const QString checksum = ChecksumVerdictText(fkt_ToolsControlChecksumOK(path));
            ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
            Var(engine, "T_HEADER", T(5132));
            Var(engine, "T_FOOTNOTETEXT", appSettings().strFootnoteText);
            Var(engine, "T_PAGE", FormatInsertParam(T(4832), QString::number(page), QString::number(total)));
            Var(engine, "T_EDITOR_NAME", options.strName);
            Var(engine, "T_COMPANY_NAME", options.strCompany);
            Var(engine, "T_TORMELLE", appPaths().strProductTitle);
            Var(engine, "T_TORMELLE_VERSION", ReportVersionText());
            Var(engine, "T_LABEL_FILE_CHECKSUM", Label(4838));
            Var(engine, "T_FILE_CHECKSUM", checksum);
            Var(engine, "T_FILE_NAME", fkt_FileCompactPath(path, 60));
            Var(engine, "T_DATE", ReportDateText());
            Var(engine, "T_LABEL_TOTAL_RESULT", Label(3511));
            // The total result is converted before printing, while the members' results further
            // down are passed on as their list shows them.
            Var(engine, "T_TOTAL_RESULT", fkt_FormatConvertExpressionToEnglish(group(0)));
            Var(engine, "T_LABEL_MEAS_DATE", Label(6485));
            Var(engine, "T_MEAS_DATE", group(1));
            Var(engine, "T_LABEL_COMPONENT", Label(5107));
            Var(engine, "T_COMPONENT", group(2));
            Var(engine, "T_LABEL_BATCH", Label(5108));
            Var(engine, "T_BATCH", group(3));
            Var(engine, "T_LABEL_SERIAL", Label(5109));
            Var(engine, "T_SERIAL", group(4));
            Var(engine, "T_LABEL_DEVICES", Label(5111));
            Var(engine, "T_DEVICES", group(6));
            Var(engine, "T_LABEL_TIME", Label(5112));
            Var(engine, "T_TIME", group(7));
            Var(engine, "T_LABEL_TABLE", Label(4879));
            Field(engine, QStringLiteral("TEXT1"), Label(6493));
            Field(engine, QStringLiteral("VALUE1"), options.strDescription);
            Field(engine, QStringLiteral("TEXT2"), Label(6494));
            Field(engine, QStringLiteral("VALUE2"), group(5));
            engine.printPageObjects();
        } else {
            // Description and remark are table fields, so later lines must empty them to show them
            // beside the first member only.
            for (const char* name : {"TEXT1", "VALUE1", "TEXT2", "VALUE2"})
                Field(engine, QLatin1String(name), QString());
        }
        auto item = [&](int subItem) { return ReportListItem(members, member, subItem); };
        struct Pair {
            const char* name;
            QString label;
            QString value;
        };
        const QString window = T(5115);
        // Each entry feeds two fields: WINDOW2 gives TBL_LABEL_WINDOW2 with the caption and
        // TBL_TEXT_WINDOW2 with subitem 2 of the member row. The numbers follow the member list's
        // columns, not the order of the entries.
        const Pair pairs[] = {
            {"GROUP_NAME", T(5121), item(12)},
            {"STATION_NAME", T(5120), T(7251) + item(11)},
            {"TARVENTIS_SN", FormatInsertParam(T(2806), appPaths().strDeviceKind), item(13)},
            {"PROGRAM_NAME", T(8615), item(9)},
            {"PROGRAM_NO", T(8614), item(10)},
            {"RESULT", T(5105), item(0)},
            {"WINDOW1", window + QStringLiteral(" 1"), item(1)},
            {"WINDOW2", window + QStringLiteral(" 2"), item(2)},
            {"WINDOW3", window + QStringLiteral(" 3"), item(3)},
            {"ENVELOPE", T(5503), item(4)},
            {"TREND", T(5117), item(5)},
            {"RBD", T(5703), item(6)},
            {"BPD", T(5704), item(7)},
        };
        for (const Pair& pair : pairs)
            Field(engine, QStringLiteral("TBL_LABEL_") + QLatin1String(pair.name), pair.label);
        for (const Pair& pair : pairs)
            Field(engine, QStringLiteral("TBL_TEXT_") + QLatin1String(pair.name), pair.value);
        // With five member rows, member 5 ends the group. An empty member list has 0 rows and ends
        // after member 1.
        if (member >= ReportListRowCount(members))
            finished = 1;
    });
}

}  // namespace tormelle
