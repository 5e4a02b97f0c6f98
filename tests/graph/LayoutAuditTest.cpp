// The layout audit of the window tests: on a small window with known faults it names each cut text,
// each overlap, each control outside its parent or under the status bar, with both widths; what is
// meant (a frame around its controls, a text that elides on purpose) passes; the minimum size of a
// window is reached through the window's own rules.

#include "common/LayoutAudit.h"
#include "graph/CStatChart.h"
#include "graph/CWNumEdit.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// The findings of a window as lines, each with the window's name and language given here.
QStringList Audit(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    return AuditLayout(&window, QStringLiteral("frmTest"), QStringLiteral("fr"));
}

bool Mentions(const QStringList& lines, const QString& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
}

}  // namespace

TEST(LayoutAudit, AWindowThatShowsEverythingWholeHasNoFindings)
{
    QWidget window;
    window.resize(500, 300);
    auto* frame = Put<QGroupBox>(&window, "fraFrame", QRect(10, 10, 300, 120));
    frame->setTitle(QStringLiteral("Compteurs"));
    Put<QLabel>(frame, "labCounter", QRect(10, 30, 200, 20))->setText(QStringLiteral("Compteur: 12345"));
    auto* value = Put<QLabel>(frame, "labPath", QRect(10, 60, 60, 20));
    value->setText(QStringLiteral("/home/operator/Tormelle4720/Data"));
    value->setProperty(kElidesOnPurpose, true);
    // A frame that is no parent of the control lying on it is meant too.
    Put<QGroupBox>(&window, "fraAround", QRect(320, 10, 170, 120));
    Put<QPushButton>(&window, "cmdInside", QRect(330, 40, 150, 26))->setText(QStringLiteral("Quitter"));
    auto* num = Put<CWNumEdit>(&window, "txtNum", QRect(10, 140, 150, 24));
    num->setFormatString(QStringLiteral(".##0 \"mm\""));
    num->setValue(-10000.0);
    Put<QCheckBox>(&window, "chkWide", QRect(10, 180, 400, 20))->setText(QStringLiteral("Auto"));
    Put<QLabel>(&window, "labBeside", QRect(200, 180, 100, 20))->setText(QStringLiteral("Y"));
    // An empty box that only shows, as the background of the parts drawn over it.
    Put<QLineEdit>(&window, "txtAddress", QRect(10, 210, 150, 24))->setReadOnly(true);
    Put<QLineEdit>(&window, "txtAddress1", QRect(14, 212, 40, 20))->setText(QStringLiteral("192"));
    EXPECT_EQ(Audit(window), QStringList());
}

TEST(LayoutAudit, NamesEachCutTextWithTheWindowLanguageTextAndBothWidths)
{
    QWidget window;
    window.resize(500, 300);
    auto* label = Put<QLabel>(&window, "labResultValue", QRect(10, 10, 12, 20));
    label->setText(QStringLiteral("Composant"));
    const int need = label->sizeHint().width();
    Put<QPushButton>(&window, "cmdSave", QRect(10, 40, 20, 25))->setText(QStringLiteral("Enregistrer"));
    Put<QCheckBox>(&window, "chkStacking", QRect(10, 70, 40, 20))->setText(QStringLiteral("Empiler les valeurs"));
    Put<QGroupBox>(&window, "fraZoom", QRect(10, 100, 30, 40))->setTitle(QStringLiteral("Agrandissement"));
    auto* num = Put<CWNumEdit>(&window, "txtXScale", QRect(100, 10, 60, 24));
    num->setFormatString(QStringLiteral(".##0 \"mm\""));
    num->setValue(10.0);
    Put<QLineEdit>(&window, "txtName", QRect(100, 40, 30, 24))->setText(QStringLiteral("PROGRAMME 123456"));
    auto* combo = Put<QComboBox>(&window, "cboLanguage", QRect(100, 70, 50, 24));
    combo->addItem(QStringLiteral("Italiano e altre lingue"));
    auto* tabs = Put<QTabWidget>(&window, "tabEval", QRect(200, 10, 120, 80));
    tabs->addTab(new QWidget, QStringLiteral("Mesure de la courbe"));
    tabs->addTab(new QWidget, QStringLiteral("Enveloppe"));
    tabs->addTab(new QWidget, QStringLiteral("Trend"));
    tabs->tabBar()->setElideMode(Qt::ElideRight);
    auto* list = Put<QTreeWidget>(&window, "lvwStat", QRect(200, 100, 200, 100));
    list->setHeaderLabels({QStringLiteral("Nombre de pièces"), QStringLiteral("OK")});
    list->setColumnWidth(0, 30);

    const QStringList lines = Audit(window);
    EXPECT_TRUE(lines.contains(QStringLiteral("frmTest [fr] labResultValue: text \"Composant\" needs %1 px, has 12 px").arg(need)))
        << lines.join('\n').toStdString();
    for (const char* control : {"cmdSave: text \"Enregistrer\"", "chkStacking: text", "fraZoom: title \"Agrandissement\"",
                                "txtXScale: value \"10", "txtName: value \"PROGRAMME 123456\"",
                                "cboLanguage: value \"Italiano", "tabEval: tab 0 \"Mesure de la courbe\"",
                                "lvwStat: column 0 \"Nombre de pièces\" needs"})
        EXPECT_TRUE(Mentions(lines, QString::fromUtf8(control))) << control << "\n" << lines.join('\n').toStdString();
    EXPECT_FALSE(Mentions(lines, QStringLiteral("column 1"))) << lines.join('\n').toStdString();
}

TEST(LayoutAudit, FindsOverlapsControlsOutsideTheirParentUnderAFrameTitleAndUnderTheStatusBar)
{
    QWidget window;
    window.resize(400, 300);
    Put<QPushButton>(&window, "cmdBundle", QRect(10, 10, 120, 25))->setText(QStringLiteral("Bundle"));
    Put<CWNumEdit>(&window, "txtZoomXMin", QRect(100, 20, 80, 24));
    auto* frame = Put<QGroupBox>(&window, "fraY", QRect(10, 60, 150, 80));
    frame->setTitle(QStringLiteral("Y"));
    Put<CWNumEdit>(frame, "txtYMax", QRect(10, 60, 80, 24));  // below the frame's edge
    Put<QLabel>(frame, "labTitleCover", QRect(2, 0, 100, 16))->setText(QStringLiteral("over the title"));
    Put<QPushButton>(&window, "cmdQuit", QRect(300, 270, 80, 25))->setText(QStringLiteral("Quit"));
    auto* bar = Put<QStatusBar>(&window, "stbStatus", QRect(0, 280, 400, 20));
    bar->showMessage(QStringLiteral("Ready"));

    const QStringList lines = Audit(window);
    EXPECT_TRUE(Mentions(lines, QStringLiteral("frmTest [fr] cmdBundle: overlaps txtZoomXMin by 30x15 px")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(Mentions(lines, QStringLiteral("txtYMax: reaches 84 px, outside below of 80 px (fraY)")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(Mentions(lines, QStringLiteral("labTitleCover: under the title of fraY \"Y\""))) << lines.join('\n').toStdString();
    EXPECT_TRUE(Mentions(lines, QStringLiteral("cmdQuit: under the status bar stbStatus by 80x15 px")))
        << lines.join('\n').toStdString();
}

TEST(LayoutAudit, ChecksTheTextsAChartDraws)
{
    QWidget window;
    window.resize(400, 300);
    auto* chart = Put<CStatChart>(&window, "mscStatistic", QRect(0, 0, 400, 300));
    chart->setData({{QStringLiteral("Pièces avec défaut de mesure"), {0.2}}, {QStringLiteral("B"), {0.8}},
                    {QStringLiteral("C"), {0.1}}, {QStringLiteral("D"), {0.3}}, {QStringLiteral("E"), {0.5}}});
    const QStringList lines = Audit(window);
    EXPECT_TRUE(Mentions(lines, QStringLiteral("mscStatistic: x label \"Pièces avec défaut de mesure\"")))
        << lines.join('\n').toStdString();
}

TEST(LayoutAudit, OnRequestChecksTheCellsOfTheListsRowsInView)
{
    QWidget window;
    window.resize(400, 300);
    auto* list = Put<QTreeWidget>(&window, "lvwActions", QRect(10, 10, 300, 120));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Sélection"), QStringLiteral("Séquence"), QStringLiteral("Plug-in")});
    list->setColumnWidth(0, 40);
    list->setColumnWidth(1, 90);
    list->setColumnWidth(2, 300);
    auto* row = new QTreeWidgetItem(list, {QStringLiteral("OK + NOK"), QStringLiteral("255"),
                                           QStringLiteral(".../SheetWriter-Auswertung.so")});
    row->setCheckState(0, Qt::Checked);
    auto* fits = Put<QTreeWidget>(&window, "lvwFits", QRect(10, 140, 380, 120));
    fits->setHeaderLabels({QStringLiteral("N")});
    new QTreeWidgetItem(fits, {QStringLiteral("12345")});
    window.show();
    QApplication::processEvents();

    const QStringList lines = AuditLayout(&window, QStringLiteral("frmTest"), QStringLiteral("fr"), kCheckListCells);
    EXPECT_TRUE(Mentions(lines, QStringLiteral("frmTest [fr] lvwActions: cell 0,0 \"OK + NOK\" needs"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(Mentions(lines, QStringLiteral("lvwActions: column 2 beyond the list \".../SheetWriter-Auswertung.so\""))) << lines.join('\n').toStdString();
    EXPECT_FALSE(Mentions(lines, QStringLiteral("column 1"))) << lines.join('\n').toStdString();
    EXPECT_FALSE(Mentions(lines, QStringLiteral("lvwFits"))) << lines.join('\n').toStdString();
    // Without the request, and for a list that scrolls sideways on purpose, the cells are left alone.
    EXPECT_FALSE(Mentions(AuditLayout(&window, QStringLiteral("frmTest"), QStringLiteral("fr")), QStringLiteral("cell")));
    // Where the list names the column that is shortened on purpose, the others are still checked.
    list->setProperty(kElidesOnPurpose, QVariantList{2});
    const QStringList named = AuditLayout(&window, QStringLiteral("frmTest"), QStringLiteral("fr"), kCheckListCells);
    EXPECT_TRUE(Mentions(named, QStringLiteral("lvwActions: cell 0,0"))) << named.join('\n').toStdString();
    EXPECT_FALSE(Mentions(named, QStringLiteral("column 2"))) << named.join('\n').toStdString();
    list->setProperty(kElidesOnPurpose, true);
    EXPECT_EQ(AuditLayout(&window, QStringLiteral("frmTest"), QStringLiteral("fr"), kCheckListCells), QStringList());
}

namespace {

/// A window that keeps a minimum size in its resize event, as the program's resizable windows do.
class MinimumSizeWindow : public QWidget {
public:
    MinimumSizeWindow()
    {
        Put<QPushButton>(this, "cmdRight", QRect(350, 10, 90, 25))->setText(QStringLiteral("Fermer"));
    }
    int minimumWidth = 460;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (width() < minimumWidth)
            resize(minimumWidth, height());
    }
};

}  // namespace

TEST(LayoutAudit, AuditsAtTheDesignSizeAndAtTheMinimumSizeTheWindowKeeps)
{
    MinimumSizeWindow window;
    window.resize(500, 200);
    window.show();
    EXPECT_EQ(AuditLayoutAtBothSizes(&window, QStringLiteral("frmMin"), QStringLiteral("fr")), QStringList());
    EXPECT_EQ(window.size(), QSize(500, 200));

    // Without its rule the window shrinks beyond its controls.
    window.minimumWidth = 0;
    const QStringList lines = AuditLayoutAtBothSizes(&window, QStringLiteral("frmMin"), QStringLiteral("fr"));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("frmMin at 100x40 [fr] cmdRight: reaches"))) << lines[0].toStdString();
}

TEST(LayoutAudit, ACheckBoxThatWrapsItsCaptionFitsWhenEachLineAndAllLinesFit)
{
    QWidget window;
    window.resize(300, 200);
    auto* box = Put<QCheckBox>(&window, "chkShowScaling", QRect(10, 10, 0, 40));
    box->setText(QStringLiteral("Achsenskalierung anzeigen"));
    // Room for the longer word beside the indicator, not for both words on one line.
    const int width = box->fontMetrics().horizontalAdvance(QStringLiteral("Achsenskalierung")) + 40;
    box->resize(width, 40);
    EXPECT_TRUE(Mentions(Audit(window), QStringLiteral("chkShowScaling: text")));
    box->setProperty(kWrapsCaptionProperty, true);
    EXPECT_EQ(Audit(window), QStringList());
    // One line high: the second line is cut.
    box->resize(width, box->fontMetrics().height() - 2);
    EXPECT_TRUE(Mentions(Audit(window), QStringLiteral("chkShowScaling: text height")));
    // A word wider than the room beside the box sticks out.
    box->resize(40, 40);
    EXPECT_TRUE(Mentions(Audit(window), QStringLiteral("chkShowScaling: text ")));
}

// The audit finds a caption that touches its box (less than a blank between them), a button whose
// caption is cut although its window shrank its font to the smallest it takes, a window larger than its
// screen and a dialog that opens with no control that has the keyboard; a caption a blank away from its
// box, and a window within its screen, pass.
TEST(LayoutAudit, FindsACaptionTouchingItsBoxACutSmallFontAWindowLargerThanItsScreenAndNoKeyboard)
{
    QWidget window;
    window.resize(500, 200);
    auto* touching = Put<QLabel>(&window, "labComponent", QRect(10, 10, 80, 20));
    touching->setText(QStringLiteral("Componente"));
    touching->adjustSize();
    Put<QLineEdit>(&window, "txtComponent", QRect(touching->geometry().right() + 2, 10, 100, 20));
    auto* apart = Put<QLabel>(&window, "labBatch", QRect(10, 40, 80, 20));
    apart->setText(QStringLiteral("Lotto"));
    apart->adjustSize();
    Put<QLineEdit>(&window, "txtBatch", QRect(apart->geometry().right() + 1 + apart->fontMetrics().horizontalAdvance(QLatin1Char(' ')), 40, 100, 20));
    auto* button = Put<QPushButton>(&window, "cmdDownload", QRect(10, 70, 40, 24));
    sub_FormatSetButtonTextFitting(button, QStringLiteral("Download..."));
    const QStringList findings = Audit(window);
    EXPECT_TRUE(Mentions(findings, QStringLiteral("labComponent: touches its field txtComponent"))) << findings.join('\n').toStdString();
    EXPECT_FALSE(Mentions(findings, QStringLiteral("labBatch"))) << findings.join('\n').toStdString();
    EXPECT_LT(button->font().pointSizeF(), window.font().pointSizeF()) << "the window made the caption's font smaller";
    EXPECT_TRUE(Mentions(findings, QStringLiteral("cmdDownload: text \"Download...\""))) << findings.join('\n').toStdString();

    EXPECT_TRUE(AuditWindowOnScreen(&window, QStringLiteral("frmTest")).isEmpty());
    const QRect area = window.screen()->availableGeometry();
    // A window of one size keeps the size it was given, however large (one that may change its size is
    // made to fit its screen when it shows).
    window.setFixedSize(area.width() + 100, 200);
    QApplication::processEvents();
    EXPECT_TRUE(Mentions(AuditWindowOnScreen(&window, QStringLiteral("frmTest")), QStringLiteral("larger than the screen")));
    // The audit of a shown window names one that does not fit its screen.
    QDialog fixed;
    fixed.setFixedSize(area.width() + 40, 300);
    fixed.show();
    QApplication::processEvents();
    EXPECT_TRUE(Mentions(AuditLayoutAtBothSizes(&fixed, QStringLiteral("frmFixed")), QStringLiteral("larger than the screen")));
    fixed.hide();

    QDialog dialog;
    Put<QLineEdit>(&dialog, "txtOne", QRect(10, 10, 100, 20))->setFocusPolicy(Qt::ClickFocus);
    auto* two = Put<QPushButton>(&dialog, "cmdTwo", QRect(10, 40, 100, 24));
    two->setFocusPolicy(Qt::TabFocus);
    two->setEnabled(false);
    auto* three = Put<QPushButton>(&dialog, "cmdThree", QRect(10, 70, 100, 24));
    three->hide();
    Put<QLineEdit>(&dialog, "txtFour", QRect(10, 100, 100, 20));
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>(QStringLiteral("txtFour"))->clearFocus();
    two->setEnabled(true);
    two->setFocus();
    EXPECT_TRUE(AuditFirstFocus(&dialog, QStringLiteral("frmDialog")).isEmpty()) << AuditFirstFocus(&dialog, QStringLiteral("frmDialog")).join('\n').toStdString();
    QApplication::focusWidget()->clearFocus();
    EXPECT_TRUE(Mentions(AuditFirstFocus(&dialog, QStringLiteral("frmDialog")), QStringLiteral("no control has the keyboard")));
}
