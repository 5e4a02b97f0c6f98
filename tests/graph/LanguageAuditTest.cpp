// The language pass of the window tests: on small windows it names each text of another language's
// table (a frame title, a button caption, a column header, a menu entry) with the window, its language,
// the control and the languages the text belongs to; texts of the window's own language, words that
// several languages share, the names of the languages in a choice of languages and the values a user
// typed pass.

#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A window like the protocol viewer's corner: a frame, a button, a list and a box for a value.
struct Window {
    QWidget window;
    QGroupBox* frame = Put<QGroupBox>(&window, "fraCursor", QRect(10, 10, 200, 60));
    QPushButton* button = Put<QPushButton>(&window, "cmdResetStatistic", QRect(10, 80, 200, 25));
    QTreeWidget* list = Put<QTreeWidget>(&window, "lvwDeviceList", QRect(10, 110, 400, 100));
    QLineEdit* value = Put<QLineEdit>(&window, "txtStation", QRect(220, 10, 200, 24));
    QComboBox* choice = Put<QComboBox>(&window, "cboCharge", QRect(220, 40, 200, 24));
    QMenuBar* menus = Put<QMenuBar>(&window, "mnuBar", QRect(0, 0, 0, 0));

    Window()
    {
        window.resize(430, 220);
        window.show();
        QApplication::processEvents();
    }
};

}  // namespace

TEST(LanguageAudit, NamesEachTextOfAnotherLanguageWithTheLanguagesItBelongsTo)
{
    Window w;
    w.window.setWindowTitle(QStringLiteral("Propriétés"));
    w.frame->setTitle(QStringLiteral("Cursor"));
    w.button->setText(QStringLiteral("Reset Statistik"));
    w.list->setHeaderLabels({QStringLiteral("Statut"), QStringLiteral("IP-Adresse")});
    w.value->setText(QStringLiteral("Statistik Presse 4"));
    w.choice->addItems({QStringLiteral("Compteur journalier"), QStringLiteral("Tageszähler")});
    w.menus->addMenu(QStringLiteral("&Fichier"))->addAction(QStringLiteral("Beenden"));

    const QStringList lines = AuditLanguage(&w.window, QStringLiteral("frmTest"), QStringLiteral("fr"));
    const QStringList expected{
        QStringLiteral("frmTest [fr] fraCursor: \"Cursor\" is a text of de/en"),
        QStringLiteral("frmTest [fr] cmdResetStatistic: \"Reset Statistik\" holds \"reset\", a word of de/en/it"),
        QStringLiteral("frmTest [fr] lvwDeviceList header: \"IP-Adresse\" is a text of de"),
        QStringLiteral("frmTest [fr] cboCharge: \"Tageszähler\" is a text of de"),
        QStringLiteral("frmTest [fr] mnuBar menu: \"Beenden\" is a text of de"),
    };
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();

    // The layout audit runs the pass too, unless the window's texts are of one language on purpose.
    const auto foreign = [&](int checks) {
        return AuditLayoutAtBothSizes(&w.window, QStringLiteral("frmTest"), QStringLiteral("fr"), checks)
            .filter(QStringLiteral(" is a text of "));
    };
    EXPECT_EQ(foreign(0).size(), 4);
    EXPECT_EQ(foreign(kCheckOneLanguage), QStringList());

    // A fixed name that reads the same in every language (a signal of the PLC connector) passes.
    w.button->setProperty(kSameInEveryLanguageProperty, true);
    EXPECT_EQ(AuditLanguage(&w.window, QStringLiteral("frmTest"), QStringLiteral("fr")).size(), expected.size() - 1);
}

TEST(LanguageAudit, TextsOfTheWindowsOwnLanguageAndSharedWordsPass)
{
    Window w;
    // A choice of languages names each in its own language.
    w.choice->addItems({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Fran\u00e7ais"),
                        QStringLiteral("Italiano")});
    const struct {
        const char* language;
        const char* frame;
        const char* button;
    } cases[] = {
        {"de", "Cursor", "Statistik zurücksetzen"},
        {"en", "Cursor", "Reset Statistic"},
        {"fr", "Curseur", "Remise à zéro statistique"},
        {"it", "Cursore", "Reset statistica"},
    };
    for (const auto& c : cases) {
        w.frame->setTitle(QString::fromUtf8(c.frame));
        w.button->setText(QString::fromUtf8(c.button) + QLatin1Char(':'));
        w.list->setHeaderLabels({QStringLiteral("Zoom"), QStringLiteral("Designer")});
        EXPECT_EQ(AuditLanguage(&w.window, QStringLiteral("frmTest"), QString::fromLatin1(c.language)), QStringList())
            << c.language;
    }
}

TEST(LanguageAudit, ComparesTheCellsOfAPrintOut)
{
    EXPECT_EQ(ForeignTexts({QStringLiteral("Program Name"), QStringLiteral("Programm-Nr."), QStringLiteral("Lagerbuchse")},
                           QStringLiteral("en")),
              QStringList{QStringLiteral("Programm-Nr.: de")});
}
