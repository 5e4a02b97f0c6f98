// The workbook records: a new stream byte for byte (globals, sheet prologue, positions), the header
// block, the result row's columns for a table of protocol cases, the number formats, the texts.

#include "sheetwriter/SheetTestSupport.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"
#include "sheetwriter/modSheetRow.h"
#include "sheetwriter/modSheetTexts.h"
#include "toolbox/modCodec.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kBlank = 0x0201;

// Restores the plug-in's language after a test.
class SheetLanguage : public ::testing::Test {
protected:
    void TearDown() override { sheetLanguage() = kSheetEnglish; }
};

SheetProtocol Protocol(const QByteArray& text)
{
    SheetProtocol p;
    p.loadBytes(text);
    return p;
}

std::map<std::pair<int, int>, BookCell> RowCells(const QByteArray& protocolText, int row = 20)
{
    SheetRecordWriter w;
    SheetWriteResultRow(w, Protocol(protocolText), row);
    return BookCells(w.bytes());
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QByteArray Latin(const char* utf8) { return ToAnsi(QString::fromUtf8(utf8)); }

}  // namespace

TEST_F(SheetLanguage, ANewStreamHasTheGlobalsAndSheetPrologueByteForByte)
{
    const QByteArray book = SheetNewBookStream(Protocol("[BASIC]\r\nResult=IO\r\n"), "15.03.2024");
    const std::vector<BookRecord> records = BookRecords(book);
    ASSERT_GE(records.size(), 99u);
    // Records 1 to 7 and 87 to 95 as hand-written bytes (header and body).
    auto bytesAt = [&](size_t i) {
        return book.mid(qsizetype(records[i].position), 4 + records[i].body.size());
    };
    EXPECT_EQ(bytesAt(0), Hex("0908 0800 0005 0500 c324 cd07"));
    EXPECT_EQ(bytesAt(1), Hex("3d00 1200 0000 0000 0040 0020 3800 0000 0000 0100 ce00"));
    EXPECT_EQ(bytesAt(2), Hex("3100 1500 a000 0000 0800 9001 0000 00 03 01 37 06") + "Tahoma");
    EXPECT_EQ(bytesAt(3), Hex("3100 1500 a000 0000 0800 bc02 0000 00 03 01 37 06") + "Tahoma");
    EXPECT_EQ(bytesAt(4), Hex("3100 1500 a000 0000 1700 9001 0000 00 03 01 37 06") + "Tahoma");
    EXPECT_EQ(bytesAt(5), Hex("3100 1500 a000 0000 1600 9001 0000 00 03 01 37 06") + "Tahoma");
    EXPECT_EQ(bytesAt(6), Hex("3100 1400 c800 0000 ff7f 9001 0000 00 00 00 00 05") + "Arial");
    EXPECT_EQ(bytesAt(7), Hex("1e04 0400 a400 01") + "0");
    EXPECT_EQ(bytesAt(19), Hex("1e04 0b00 b000 08") + "0.######");
    EXPECT_EQ(bytesAt(20), Hex("e000 1000 0000 0000 f5ff 20 00 c0200000 00000000"));  // XF 0
    EXPECT_EQ(bytesAt(20 + 15), Hex("e000 1000 0000 0000 0100 20 00 c0200000 00000000"));
    EXPECT_EQ(bytesAt(20 + 17), Hex("e000 1000 0200 a500 0100 21 50 0d000100 00000000"));  // XF 17: red "0.0"
    EXPECT_EQ(bytesAt(20 + 45), Hex("e000 1000 0000 a700 0100 21 50 0d000100 00000000"));  // XF 45: "0.000"
    EXPECT_EQ(bytesAt(20 + 55), Hex("e000 1000 0100 3100 0100 21 50 11000100 00000000"));
    EXPECT_EQ(bytesAt(20 + 56), Hex("e000 1000 0100 3100 0100 21 50 10000100 00000000"));
    EXPECT_EQ(bytesAt(20 + 59), Hex("e000 1000 0000 3100 0100 21 50 0d000100 00000000"));
    EXPECT_EQ(bytesAt(20 + 65), Hex("e000 1000 0000 0000 0100 21 50 0d000100 00000000"));
    EXPECT_EQ(bytesAt(86), Hex("9302 0400 0080 00 ff"));
    EXPECT_EQ(bytesAt(87).left(14), Hex("9200 4200 1000 00000000 ffffff00"));
    EXPECT_EQ(bytesAt(87).right(8), Hex("669933 00 ff0000 00"));
    EXPECT_EQ(bytesAt(88), Hex("8500 0f00 c9060000 0000 08") + "Tabelle1");
    EXPECT_EQ(bytesAt(89), Hex("0a00 0000"));
    EXPECT_EQ(records[90].position, 1737);
    EXPECT_EQ(bytesAt(90), Hex("0908 0800 0005 1000 c324 cd07"));
    EXPECT_EQ(bytesAt(91), Hex("0b02 0c00 00000000 0000 0100 ed060000"));
    EXPECT_EQ(bytesAt(92), Hex("2502 0400 0000 c800"));
    EXPECT_EQ(records[93].position, 1773);
    EXPECT_EQ(bytesAt(93), Hex("5500 0200 0a00"));
    EXPECT_EQ(records[94].position, 1779);
    EXPECT_EQ(bytesAt(94), Hex("0002 0a00 0000 0f00 0000 0000 0000"));
    // 13 FORMAT and 66 XF records between, then the cells; WINDOW2 and EOF close the stream.
    for (size_t i = 7; i < 20; ++i)
        EXPECT_EQ(records[i].number, 0x041E);
    for (size_t i = 20; i < 86; ++i)
        EXPECT_EQ(records[i].number, 0x00E0);
    EXPECT_EQ(bytesAt(records.size() - 2), Hex("3e02 0a00 b606 0000 0000 00000000"));
    EXPECT_EQ(bytesAt(records.size() - 1), Hex("0a00 0000"));
    EXPECT_EQ(records.back().position + 4, book.size());
}

TEST_F(SheetLanguage, TheHeaderBlockHoldsTheTitlesAndTheProtocolsValuesInItsWriteOrder)
{
    const QByteArray protocol =
        "[basic]\r\nCaption=Press 1\r\nDevice=504711\r\nRemark=first\r\nComponent=Frame\r\nProgramNo=3\r\n"
        "ProgramName=Housing\r\nUnitX=mm\r\nUnitY=kN\r\n[WINDOW0]\r\nFTYP=BLOCK\r\n[WINDOW1]\r\nFTYP=DURCH\r\n"
        "[WINDOW2]\r\nFTYP=ZZ\r\n[ENVELOPE]\r\nSTATUS=1\r\n[TREND]\r\nMODE=0\r\n[RBD]\r\nFrbd=1\r\nRbfu=0\r\nBpfu=1\r\n";
    const QByteArray book = SheetNewBookStream(Protocol(protocol), "15.03.2024");
    const auto cells = BookCells(book);
    auto text = [&](int r, int c) { return cells.at({r, c}).text; };
    EXPECT_EQ(text(0, 0), "Tormelle 4720 Excel-Statistic");
    EXPECT_EQ(cells.at({0, 0}).xf, 56);
    EXPECT_EQ(cells.at({0, 3}).kind, kBlank);
    const char* values[] = {"15.03.2024", "Station Press 1", "504711", "No group assigned", "first", "Frame",
                            "3", "Housing", "mm", "kN"};
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(cells.at({row, 0}).xf, 55) << row;
        EXPECT_EQ(cells.at({row, 1}).kind, kBlank);
        EXPECT_EQ(cells.at({row, 1}).xf, 55);
        EXPECT_EQ(text(row, 2), values[row - 1]) << row;
        EXPECT_EQ(cells.at({row, 2}).xf, 59);
        EXPECT_EQ(cells.at({row, 3}).xf, 59);
    }
    EXPECT_EQ(cells.count({11, 0}), 0u);
    EXPECT_EQ(text(12, 19), "Window 1 (Block)");
    EXPECT_EQ(text(13, 22), "Block Value (X/Y)");
    EXPECT_EQ(text(12, 29), "Window 2 (Pass)");
    EXPECT_EQ(text(13, 32), "Exit (X/Y)");
    EXPECT_EQ(text(12, 39), "Window 3: Off");
    EXPECT_EQ(text(12, 49), "Envelope: On");
    EXPECT_EQ(text(12, 53), "Trend: Off");
    EXPECT_EQ(text(12, 58), "Residual bottom thickness RBT: Off");
    EXPECT_EQ(text(12, 61), "Total material thickness TMT: On");
    // Rows 12 and 13 cover every column of each group; the gaps between groups stay empty.
    for (int c : {5, 18, 28, 38, 48, 52, 57, 60})
        EXPECT_EQ(cells.count({12, c}) + cells.count({13, c}), 0u) << c;
    for (int c : {1, 7, 17, 27, 51, 56, 59, 62})
        EXPECT_EQ(cells.count({12, c}), 1u) << c;
    EXPECT_EQ(cells.at({13, 1}).kind, kBlank);
    EXPECT_EQ(cells.at({13, 1}).xf, 55);

    // The order of writing: row 0, labels, identification, column 1, the other groups, values, column 3.
    std::vector<std::pair<int, int>> order;
    for (const BookRecord& r : BookRecords(book)) {
        if (r.number == kLabel || r.number == kBlank || r.number == kNumber) {
            const int row = uint8_t(r.body[0]) | (uint8_t(r.body[1]) << 8);
            const int column = uint8_t(r.body[2]) | (uint8_t(r.body[3]) << 8);
            if (row < 14)
                order.push_back({row, column});
        }
    }
    ASSERT_GT(order.size(), 40u);
    EXPECT_EQ(order[0], std::make_pair(0, 0));
    EXPECT_EQ(order[4], std::make_pair(1, 0));
    EXPECT_EQ(order[14], std::make_pair(12, 0));
    EXPECT_EQ(order[24], std::make_pair(1, 1));
    EXPECT_EQ(order[34], std::make_pair(12, 6));
    EXPECT_EQ(order[order.size() - 20], std::make_pair(1, 2));
    EXPECT_EQ(order.back(), std::make_pair(10, 3));
}

TEST_F(SheetLanguage, HeaderTitlesFollowTheStatesOfTheProtocol)
{
    const struct {
        const char* protocol;
        int column;
        const char* title;
    } cases[] = {
        {"", 19, "Window 1 (n.a.)"},
        {"[WINDOW0]\r\nFTYP=\r\n", 19, "Window 1: Off"},
        {"[WINDOW2]\r\nFTYP=ONLINE\r\n", 39, "Window 3 (Online)"},
        {"", 49, "Envelope: n.a."},
        {"[ENVELOPE]\r\nSTATUS=0\r\n", 49, "Envelope: Off"},
        {"", 53, "Trend: n.a."},
        {"[TREND]\r\nMODE=2\r\n", 53, "Trend: On"},
        {"", 58, "Residual bottom thickness RBT: n.a."},
        {"[RBD]\r\nFrbd=2\r\n", 58, "Residual bottom thickness RBT: On"},
        {"[RBD]\r\nFrbd=1\r\nRbfu=1\r\n", 58, "Residual bottom thickness RBT: On"},
        {"[RBD]\r\nFrbd=1\r\nRbfu=1\r\n", 61, "Total material thickness TMT: Off"},
    };
    for (const auto& c : cases) {
        const auto cells = BookCells(SheetNewBookStream(Protocol(c.protocol), "x"));
        EXPECT_EQ(cells.at({12, c.column}).text, c.title) << c.protocol;
    }
}

TEST(SheetRow, ColumnsFollowTheProtocolForATableOfCases)
{
    struct Expect {
        int column;
        uint16_t kind;
        uint16_t xf;
        QByteArray text;
        double number;
    };
    const struct {
        const char* what;
        QByteArray protocol;
        std::vector<Expect> cells;
    } cases[] = {
        {"a not-good row is red: texts XF 57, numbers 26 formats lower",
         "[BASIC]\r\nResult=NIO\r\nTime=10:00:00\r\n[CURVE]\r\nAKRV4=12.5\r\nAKRV5=-5\r\nAKRV6=120\r\n",
         {{0, kLabel, 57, "10:00:00", 0}, {1, kBlank, 57, {}, 0}, {4, kLabel, 57, "NIO", 0},
          {6, kNumber, 18, {}, 12.5}, {7, kNumber, 19, {}, -5}, {8, kNumber, 17, {}, 120}}},
        {"NIT is not good too", "[BASIC]\r\nResult=NIT\r\n[CURVE]\r\nAKRV4=9.99995\r\n",
         {{4, kLabel, 57, "NIT", 0}, {6, kNumber, 18, {}, 9.99995}}},
        {"lower-case nio and IOW stay plain", "[BASIC]\r\nResult=nio\r\n[CURVE]\r\nAKRV4=12.5\r\n",
         {{4, kLabel, 59, "nio", 0}, {6, kNumber, 44, {}, 12.5}}},
        {"IOW", "[BASIC]\r\nResult=IOW\r\n", {{4, kLabel, 59, "IOW", 0}, {6, kNumber, 45, {}, 0}}},
        {"curve values in their column order, empty gives 0",
         "[CURVE]\r\nAKRV0=1\r\nAKRV9=99.999\r\nAKRV11=\r\n",
         {{10, kNumber, 45, {}, 1}, {17, kNumber, 43, {}, 99.999}, {15, kNumber, 45, {}, 0}, {16, kNumber, 45, {}, 0}}},
        {"window values: one character blank, two a number, decimal comma",
         "[WINDOW0]\r\nRESULT=IO\r\nFEINX=0\r\nFEINY=0.0\r\nFAUSX=1,25\r\nMINX=5\r\nMAXY=3.5abc\r\n"
         "[WINDOW2]\r\nMAXY= -12e1x\r\n",
         {{19, kLabel, 59, "IO", 0}, {20, kBlank, 59, {}, 0}, {21, kNumber, 45, {}, 0}, {22, kNumber, 45, {}, 1.25},
          {24, kBlank, 59, {}, 0}, {27, kNumber, 45, {}, 3.5}, {29, kLabel, 59, "", 0}, {47, kNumber, 43, {}, -120}}},
        {"a value that is no number gives 0", "[WINDOW1]\r\nFEINX=abc\r\n", {{30, kNumber, 45, {}, 0}}},
        {"values are cut to their buffers", "[BASIC]\r\nResult=NIOXX\r\n[WINDOW0]\r\nFEINX=1234567890123\r\n",
         {{4, kLabel, 59, "NIOX", 0}, {20, kNumber, 43, {}, 1234567890}}},
        {"envelope result or blank", "[ENVELOPE]\r\nResult=NIO\r\nNioX=2.5\r\n",
         {{49, kLabel, 59, "NIO", 0}, {50, kNumber, 45, {}, 2.5}, {51, kBlank, 59, {}, 0}}},
        {"no envelope", "", {{49, kBlank, 59, {}, 0}}},
        {"trend with only the block result", "[TREND]\r\nMode=1\r\nResBlock=1\r\n",
         {{53, kLabel, 59, "Yes", 0}, {54, kLabel, 59, "Block Window", 0}, {55, kBlank, 59, {}, 0}}},
        {"trend with all three results", "[TREND]\r\nMode=1\r\nResEnvelope=1\r\nResOnline=1\r\nResBlock=1\r\n",
         {{53, kLabel, 59, "Yes", 0}, {54, kLabel, 59, "Envelope, Online Window, Block Window", 0}}},
        {"trend with the online result first", "[TREND]\r\nMode=0\r\nResOnline=1\r\nResBlock=1\r\n",
         {{54, kLabel, 59, "Online Window, Block Window", 0}}},
        {"trend without results", "[TREND]\r\nMode=1\r\n",
         {{53, kLabel, 59, "No", 0}, {54, kLabel, 59, "", 0}}},
        {"no trend", "", {{53, kBlank, 59, {}, 0}, {54, kBlank, 59, {}, 0}, {56, kBlank, 59, {}, 0}}},
        {"both thickness groups with their Derg words", "[RBD]\r\nFrbd=1\r\nRbfu=1\r\nBpfu=1\r\nRbwe=1.5\r\nBpwe=12.25\r\nDerg=IO,0,NIO\r\n",
         {{58, kNumber, 45, {}, 1.5}, {59, kLabel, 59, "OK", 0}, {61, kNumber, 44, {}, 12.25}, {62, kLabel, 59, "NOK", 0}}},
        {"without Derg both words are AUS", "[RBD]\r\nFrbd=1\r\nRbfu=1\r\nBpfu=1\r\n",
         {{58, kBlank, 59, {}, 0}, {59, kLabel, 59, "AUS", 0}, {62, kLabel, 59, "AUS", 0}}},
        {"other Derg words: IOW, NOK and an empty field", "[RBD]\r\nFrbd=1\r\nRbfu=1\r\nBpfu=1\r\nDerg=IOW,,\r\n",
         {{59, kLabel, 59, "OKW", 0}, {62, kLabel, 59, "", 0}}},
        {"a group whose switch is off is blank", "[RBD]\r\nFrbd=1\r\nRbfu=0\r\nBpfu=1\r\nDerg=IO,0,NOK\r\n",
         {{58, kBlank, 59, {}, 0}, {59, kBlank, 59, {}, 0}, {62, kLabel, 59, "NOK", 0}}},
        {"without the clinch switch both groups are blank", "[RBD]\r\nFrbd=0\r\nRbfu=1\r\nBpfu=1\r\n",
         {{59, kBlank, 59, {}, 0}, {62, kBlank, 59, {}, 0}}},
        {"section and key names without regard to case", "[curve]\r\nakrv4=2.5\r\n[basic]\r\nRESULT=NIO\r\n",
         {{6, kNumber, 19, {}, 2.5}, {4, kLabel, 57, "NIO", 0}}},
    };
    for (const auto& c : cases) {
        const auto cells = RowCells(c.protocol);
        for (const Expect& e : c.cells) {
            ASSERT_EQ(cells.count({20, e.column}), 1u) << c.what << ": column " << e.column;
            const BookCell& cell = cells.at({20, e.column});
            EXPECT_EQ(cell.kind, e.kind) << c.what << ": column " << e.column;
            EXPECT_EQ(cell.xf, e.xf) << c.what << ": column " << e.column;
            if (e.kind == kLabel) {
                EXPECT_EQ(cell.text, e.text) << c.what << ": column " << e.column;
            }
            if (e.kind == kNumber) {
                EXPECT_DOUBLE_EQ(cell.number, e.number) << c.what << ": column " << e.column;
            }
        }
        // Columns without a cell, and nothing beyond column 62.
        for (int gap : {5, 18, 28, 38, 48, 52, 57, 60})
            EXPECT_EQ(cells.count({20, gap}), 0u) << c.what << ": column " << gap;
        EXPECT_EQ(cells.rbegin()->first.second, 62) << c.what;
        EXPECT_EQ(cells.size(), 55u) << c.what;
    }
}

TEST(SheetRow, NumberFormatsFollowTheMagnitude)
{
    const struct {
        double value;
        uint16_t plain;
    } cases[] = {{0, 45}, {9.9998, 45}, {9.9999, 44}, {-9.99995, 44}, {99.998, 44}, {99.999, 43}, {-5, 45}, {120, 43}};
    for (const auto& c : cases) {
        EXPECT_EQ(SheetNumberXf(c.value, 0), c.plain) << c.value;
        EXPECT_EQ(SheetNumberXf(c.value, kXfRedShift), c.plain - 26) << c.value;
    }
}

TEST(SheetProtocol, ReadsAsTheProfileFunctionsDo)
{
    const SheetProtocol p = Protocol("[Basic]\r\nProgram=1\r\nprogramname = Long program name \r\n"
                                     "ProgramName=second\r\n[BASIC]\r\nDevice=9\r\n");
    EXPECT_EQ(p.value("BASIC", "ProgramName", 13), "Long program");
    EXPECT_EQ(p.value("basic", "PROGRAMNAME", 200), "Long program name");
    EXPECT_EQ(p.value("BASIC", "Device", 11, "none"), "none") << "the first section of a name counts";
    EXPECT_EQ(p.value("BASIC", "Prog", 11, "d"), "d") << "whole key names only";
    EXPECT_EQ(p.value("RBD", "Derg", 5, "AUS,0,AUS,0,0"), "AUS,") << "defaults are cut too";
    EXPECT_DOUBLE_EQ(SheetParseNumber("  1,5e2xyz"), 150);
    EXPECT_DOUBLE_EQ(SheetParseNumber("-.5"), -0.5);
    EXPECT_DOUBLE_EQ(SheetParseNumber("+7."), 7);
    EXPECT_DOUBLE_EQ(SheetParseNumber("1e"), 1);
    EXPECT_DOUBLE_EQ(SheetParseNumber("inf"), 0);
    EXPECT_DOUBLE_EQ(SheetParseNumber("1e999"), 0);
    EXPECT_EQ(SheetParseWhole(" 12ab"), 12);
    EXPECT_EQ(SheetParseWhole("-3"), -3);
    EXPECT_EQ(SheetParseWhole("x1"), 0);
    EXPECT_EQ(SheetParseWhole("99999999999"), 2147483647);
}

TEST_F(SheetLanguage, TextsComeInFourLanguagesAndKeywordsBecomeWords)
{
    const struct {
        int language;
        int id;
        const char* text;
    } cases[] = {
        {0, 1028, "Hüllkurve: Ein"}, {1, 1028, "Envelope: On"}, {2, 1028, "Enveloppe: Marche"},
        {3, 1028, "Envelope: On"},   {2, 1007, "Numéro du programme"}, {3, 1009, "Unità X"},
        {0, 1000, "Tormelle 4720 Excel-Statistik"}, {3, 1039, "Non e assegnato a alcuno gruppo "},
        {1, 3000, "Invalid Text-Id:: 3000"}, {0, 3000, "Ungültige Text-Id:: 3000"},
        {2, 1026, "Ungültige Text-Id:: 1026"}, {5, 1028, "Ungültige Text-Id:: 1028"},
        {-1, 1000, "Ungültige Text-Id:: 1000"},
    };
    for (const auto& c : cases) {
        sheetLanguage() = c.language;
        EXPECT_EQ(SheetGetText(c.id), Latin(c.text)) << c.language << " " << c.id;
    }
    sheetLanguage() = kSheetGerman;
    EXPECT_EQ(SheetGetText(1028).at(1), char(0xFC)) << "Windows-1252 bytes";
    EXPECT_EQ(SheetTranslateKeyword("NOK"), "NIO");
    EXPECT_EQ(SheetTranslateKeyword("RECHTS"), "Rechts");
    sheetLanguage() = kSheetEnglish;
    const struct {
        const char* keyword;
        const char* word;
    } words[] = {{"BLOCK", "Block"}, {"DURCH", "Pass"}, {"ONLINE", "Online"}, {"RECHTS", "Right"}, {"LINKS", "Left"},
                 {"OBEN", "Top"},   {"UNTEN", "Bottom"}, {"EGAL", "Don't Care"}, {"IO", "OK"}, {"NIO", "NOK"},
                 {"IOW", "OKW"},    {"NOK", "NOK"},      {"AUS", "AUS"},       {"nio", "nio"}, {"", ""}};
    for (const auto& w : words)
        EXPECT_EQ(SheetTranslateKeyword(w.keyword), w.word) << w.keyword;
}
