// The window as it looks in three scenes, saved through the window dump (<scene>.png and .ini) when
// TORMELLE_SCREENSHOT_DIR is set: German in mode 6 with two of three stations placed, English in
// mode 4, and the English window after the station of field 3 was dragged onto field 4.

#include "PlotTunerTestSupport.h"

#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "plottuner/PlotTunerPictures.h"
#include "plottuner/frmMain.h"
#include "plottuner/modCommandLine.h"
#include "plottuner/modControls.h"
#include "toolbox/modSystemUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// Each test fills the store, opens the window on it and reads the result back as text from the
// window dump, so the expectations cover what the window shows and not its internal state.
class Scene : public PlotTunerTest {
protected:
    void TearDown() override
    {
        window.reset();
        PlotTunerTest::TearDown();
    }
    /// Three stations in group mode on a serial line; the layout of the scene; the window shown.
    void open(const QString& language, int mode, const QList<QPair<int, int>>& placed)
    {
        // Store and command line must be complete before the window is made, because the
        // constructor already reads the store. Station 2 differs from the others in its hardware
        // text.
        WriteStations(1, 1,
                      {{QStringLiteral("470001"), QStringLiteral("Press 1"), QStringLiteral("Left"),
                        QStringLiteral("12,3,7"), 1},
                       {QStringLiteral("470002"), QStringLiteral("Press 2"), QStringLiteral("Middle"),
                        QStringLiteral("12,5,7"), 2},
                       {QStringLiteral("470003"), QStringLiteral("Press 3"), QStringLiteral("Right"),
                        QStringLiteral("12,3,7"), 3}});
        WriteLong(kSetting0, QStringLiteral("Mode"), mode);
        // Each pair is station number, then field number: {3, 8} writes Device3 = 8.
        for (const auto& [station, field] : placed)
            WriteLong(kSetting0, QStringLiteral("Device%1").arg(station), field);
        // The root given here is the part of the test key paths that follows "Software", so the
        // program looks where the values above were written.
        sub_MainReadCommandLine(QStringLiteral("/Language=") + language +
                                QStringLiteral(" /RegRoot=Quarvel\\Tormelle4720 /HelpFile="));
        window = std::make_unique<frmMain>();
        // Loads the texts for the language from the command line, which the caption checks rely
        // on.
        window->subMainLoadAllFormResStrings();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    /// A key of the window's dump ("section/key").
    QString dumped(const QString& key) const
    {
        // Takes a new dump on every call, so a value read after a mouse action is current and not
        // a copy from before it.
        return tormelle::test::WindowDumpKey(tormelle::test::WindowDumpText(window.get()), key);
    }
    // The dump holds colours as decimal numbers, so the constants are converted the same way.
    static QString Colour(uint32_t ole) { return QString::number(ole); }
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_F(Scene, GermanMode6WithTwoOfThreeStationsPlaced)
{
    // Station 1 goes to field 1 and station 3 to field 8; station 2 stays without a field.
    open(QStringLiteral("0"), 6, {{1, 1}, {3, 8}});
    tormelle::test::DumpWindow(window.get(), QStringLiteral("plottuner_de_mode6"));
    EXPECT_EQ(dumped(QStringLiteral("WINDOW/Caption")), QStringLiteral("Mehrkanaldarstellung konfigurieren"));
    EXPECT_EQ(dumped(QStringLiteral("opt4_2/Checked")), QStringLiteral("1"));
    // The field text is built from the station caption and the group caption, parted by a bar with
    // two spaces on each side.
    EXPECT_EQ(dumped(QStringLiteral("labStation1/Text")), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(dumped(QStringLiteral("labStation8/Text")), QStringLiteral("Station Press 3  |  Right"));
    EXPECT_EQ(dumped(QStringLiteral("labStation8/BackColor")), Colour(kOleLightGreen));
    // Field 8 has the same place as in the geometry table for mode 6, here read from the real
    // window.
    EXPECT_EQ(dumped(QStringLiteral("labStation8/TwipsLeft")), QStringLiteral("4018"));
    EXPECT_EQ(dumped(QStringLiteral("labStation8/TwipsTop")), QStringLiteral("2897"));
    EXPECT_EQ(dumped(QStringLiteral("labStation8/TwipsHeight")), QStringLiteral("799"));
    // A free field shows its own number on the button face colour.
    EXPECT_EQ(dumped(QStringLiteral("labStation5/Text")), QStringLiteral("5"));
    EXPECT_EQ(dumped(QStringLiteral("labStation5/BackColor")), Colour(kOleButtonFace));
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/RowCount")), QStringLiteral("3"));
    // The badge follows the field, not the row: field 1 gives kIconFirstBadge + 0 and field 8
    // gives kIconFirstBadge + 7. Station 2, without a field, shows kIconVariant.
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/Row1Icon")), QString::number(kIconFirstBadge));
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/Row2Icon")), QString::number(kIconVariant));
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/Row3Icon")), QString::number(kIconFirstBadge + 7));
    EXPECT_EQ(dumped(QStringLiteral("cmdDelete/Visible")), QStringLiteral("1"));
}

TEST_F(Scene, EnglishMode4)
{
    open(QStringLiteral("1"), 4, {{1, 1}, {3, 3}});
    tormelle::test::DumpWindow(window.get(), QStringLiteral("plottuner_en_mode4"));
    EXPECT_EQ(dumped(QStringLiteral("WINDOW/Caption")), QStringLiteral("Configure multi channel presentation"));
    EXPECT_EQ(dumped(QStringLiteral("opt2_2/Checked")), QStringLiteral("1"));
    // Field 4 is the lower right cell of two by two: left 100 + 3818 + 100 = 4018, top 200 + 1698
    // + 100 = 1998.
    EXPECT_EQ(dumped(QStringLiteral("labStation4/TwipsLeft")), QStringLiteral("4018"));
    EXPECT_EQ(dumped(QStringLiteral("labStation4/TwipsTop")), QStringLiteral("1998"));
    EXPECT_EQ(dumped(QStringLiteral("labStation4/TwipsWidth")), QStringLiteral("3818"));
    EXPECT_EQ(dumped(QStringLiteral("labStation4/TwipsHeight")), QStringLiteral("1698"));
    // Mode 4 ends at field 4, so field 5 is the first that must be hidden.
    EXPECT_EQ(dumped(QStringLiteral("labStation5/Visible")), QStringLiteral("0"));
    // The leading bar stands for a first column with an empty heading.
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/Columns")),
              QStringLiteral("|Address|IP-Address|S/N|Station name|Group name|TormParameter"));
    EXPECT_EQ(dumped(QStringLiteral("labNote/Text")),
              QStringLiteral("Move the stations per drag & drop from device list to position fields!"));
}

TEST_F(Scene, EnglishAfterDraggingTheStationOfField3OntoField4)
{
    open(QStringLiteral("1"), 4, {{1, 1}, {3, 3}});
    QLabel* from = window->labStation[2];
    QLabel* to = window->labStation[3];
    // The target is expressed in coordinates of the source field, since all three mouse calls go
    // through that widget. It lies outside the source's own rectangle, one column to the right.
    const QPoint target = from->mapFromGlobal(to->mapToGlobal(to->rect().center()));
    // The order matters: the press makes the source field hold the mouse, so the move and the
    // release over field 4 still reach it.
    PressAt(from, from->rect().center());
    MoveTo(from, target);
    ReleaseAt(from, target);
    tormelle::test::DumpWindow(window.get(), QStringLiteral("plottuner_drag_3_to_4"));
    EXPECT_EQ(dumped(QStringLiteral("labStation4/Text")), QStringLiteral("Station Press 3  |  Right"));
    EXPECT_EQ(dumped(QStringLiteral("labStation4/BackColor")), Colour(kOleLightGreen));
    // The source field must be free again, with number and colour back; a station copied instead
    // of moved would fail here.
    EXPECT_EQ(dumped(QStringLiteral("labStation3/Text")), QStringLiteral("3"));
    EXPECT_EQ(dumped(QStringLiteral("labStation3/BackColor")), Colour(kOleButtonFace));
    // The list follows the drag too: station 3 now carries the badge of field 4, which is offset
    // 3.
    EXPECT_EQ(dumped(QStringLiteral("lvwDeviceList/Row3Icon")), QString::number(kIconFirstBadge + 3));
    EXPECT_EQ(dumped(QStringLiteral("imgStation4/Visible")), QStringLiteral("1"));
}

TEST_F(Scene, EveryModeReadsWholeWithTheLongestNamesInEveryLanguage)
{
    // Eight stations of a group on Ethernet, each with a station name and a group name as long as the
    // main program lets them be, eight-digit serial numbers and full IP addresses; every field of each
    // mode holds a station.
    QList<StoredStation> stations;
    for (int n = 1; n <= 8; ++n)
        stations.append({QStringLiteral("2024000%1").arg(n), QStringLiteral("Einpress0%1").arg(n),
                         QStringLiteral("Lagerschild AS-%1").arg(n), QStringLiteral("12,3,7"), n,
                         QStringLiteral("192.168.100.20%1").arg(n)});
    // Number of fields per mode, indexed by mode - 1: mode 5 reads index 4 and gets 6.
    const int fields[] = {2, 2, 3, 4, 6, 8};
    for (int language = 0; language <= 3; ++language) {
        for (int mode = 1; mode <= 6; ++mode) {
            WriteStations(0, 1, stations);
            WriteLong(kSetting0, QStringLiteral("Mode"), mode);
            // Stations beyond the mode's fields are set to 0 explicitly, because the store lives
            // on between rounds: after mode 6 of one language, Device8 = 8 would otherwise remain
            // for mode 1 of the next.
            for (int n = 1; n <= 8; ++n)
                WriteLong(kSetting0, QStringLiteral("Device%1").arg(n), n <= fields[mode - 1] ? n : 0);
            sub_MainReadCommandLine(QStringLiteral("/Language=%1 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=").arg(language));
            window = std::make_unique<frmMain>();
            window->subMainLoadAllFormResStrings();
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            // German for 0, English for every other language of the main program.
            const QString shown = language == 0 ? QStringLiteral("de") : QStringLiteral("en");
            // Mode and language are part of the name handed to the audit, which tells the 24
            // rounds apart.
            EXPECT_LAYOUT_CLEAN(tormelle::test::AuditLayoutAtBothSizes(
                window.get(), QStringLiteral("plottuner_mode%1_language%2").arg(mode).arg(language), shown,
                tormelle::test::kCheckListCells));
            // Each round needs a new window, as the store and the command line are read afresh for
            // it.
            window.reset();
        }
    }
}

TEST_F(Scene, TheBoxOfUnusableStoreValuesReadsWholeInBothLanguages)
{
    // The widest box: more stations than the box lists, each address a text as wide as the box shows
    // a value, and the mode too.
    const QString wide = QString(60, QChar(0x00C4));
    QList<StoredStation> stations;
    for (int n = 1; n <= 13; ++n)
        stations.append({QString::number(20240000 + n), QStringLiteral("Press %1").arg(n)});
    for (int language = 0; language <= 1; ++language) {
        WriteStations(1, 0, stations);
        // Must come after WriteStations, which stores a number as Address; the wide text replaces
        // it and cannot be read as one.
        for (int n = 1; n <= 13; ++n)
            WriteText(kDevices + QStringLiteral("\\%1").arg(n), QStringLiteral("Address"), wide);
        WriteText(kSetting0, QStringLiteral("Mode"), wide);
        sub_MainReadCommandLine(QStringLiteral("/Language=%1 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=").arg(language));
        // Puts real message boxes in place of the recorder, since the audit needs an actual widget
        // to measure.
        setUiServices(std::make_unique<WidgetUiServices>());
        QStringList findings;
        QString shown;
        // The box opens inside the window's constructor and blocks it. Only a timer, served by the
        // box's own event loop, can reach the box in the meantime.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Not there yet: the timer keeps running and looks again 10 ms later.
            if (!box || !box->isVisible())
                return;
            // Stopped first, so that the box is handled once even if events are processed while it
            // is measured.
            poll.stop();
            // Findings and text are taken before the click, as the box is gone once the
            // constructor returns.
            findings = tormelle::test::AuditLayout(box, QStringLiteral("plottuner_unusable_values"),
                                                   language == 0 ? QStringLiteral("de") : QStringLiteral("en"));
            shown = box->text();
            // Closing the box lets the constructor go on; without this click the test would hang.
            box->button(QMessageBox::Ok)->click();
        });
        // Must be started before the window is made, because the next line does not return while
        // the box is open.
        poll.start(10);
        window = std::make_unique<frmMain>();
        // Also proves that a box appeared at all: without one the text stays empty, the count is
        // 0, and the empty findings below would pass unnoticed.
        EXPECT_EQ(shown.count(QLatin1Char('\n')), 1 + 12) << shown.toStdString();
        EXPECT_LAYOUT_CLEAN(findings);
        window.reset();
        setUiServices(nullptr);
    }
}
