// The boxes that name a file the program cannot read (what stands at its name instead of a file, a
// protocol cut short, a plug-in file that cannot be used, a damaged store or chart layout) read whole
// in every language, with the longest path a box names and under their titles.

#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// The text is a function and not a finished string because kCases is initialised before the test
// picks a language. Text and title are therefore fetched inside the test, once intTextOffset() is
// set.
struct BoxCase {
    const char* name;
    QString (*text)(const QString& path);
    int title;  ///< 0: the product's title
};

/// A long path as users name their folders: words of their own, wide letters.
QString Path()
{
    return QStringLiteral("/home/operator/\u00C4nderungen der Linie 4 Endmontage/Pressen und Stanzen der "
                          "Halle 7 \u00D6stlicher Fl\u00FCgel/Protokolle und Sicherungen des Jahres 2026/"
                          "Ger\u00E4teliste der Einpresswerkzeuge.inf");
}

// The lambdas capture nothing, so they convert to the plain function pointer in BoxCase. A text
// that needs more than the path has to fetch it inside its lambda.
const BoxCase kCases[] = {
    {"store_pipe", [](const QString& p) {
         // Two texts joined by a blank: 9853 takes the path and the reason, 9849 the path alone.
         return TextWith(9853, p, fkt_FileOpenProblemText(FileOpenProblem::NotAFile)) + QLatin1Char(' ') + TextWith(9849, p);
     }, 9886},
    {"layout_loop", [](const QString& p) {
         return TextWith(9885, p, fkt_FileOpenProblemText(FileOpenProblem::LinkLoop)) + QStringLiteral("\r\n") + TextWith(9849, p);
     }, 9887},
    {"file_folder", [](const QString& p) { return TextWith(9885, p, fkt_FileOpenProblemText(FileOpenProblem::Folder)); }, 7853},
    {"file_no_access", [](const QString& p) { return TextWith(9885, p, fkt_FileOpenProblemText(FileOpenProblem::NoAccess)); }, 7853},
    {"list_missing", [](const QString& p) {
         return TextWith(9842, p, fkt_FileOpenProblemText(FileOpenProblem::Missing)) + QLatin1Char(' ') + fkt_SystemGetText(9843);
     }, 1081},
    {"protocol_cut", [](const QString& p) { return TextWith(9888, p); }, 7853},
    {"plugin_no_program", [](const QString& p) { return TextWith(9889, p, fkt_SystemGetText(9890)); }, 9832},
    {"plugin_no_entries", [](const QString& p) { return TextWith(9889, p, fkt_SystemGetText(9891)); }, 9832},
    {"plugin_empty", [](const QString& p) { return TextWith(9889, p, fkt_SystemGetText(9833)); }, 9832},
    {"plugin_failed", [](const QString& p) {
         return TextWith(9173, p) + QLatin1Char(' ') + TextWith(9889, p, fkt_FileOpenProblemText(FileOpenProblem::NotAFile));
     }, 9832},
};

class FileProblemBox : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(FileProblemBox, EveryBoxReadsWholeUnderItsTitle)
{
    sub_SystemInitPaths();
    intTextOffset() = static_cast<int16_t>(GetParam());
    // AuditLayout takes a language code, not an offset. An offset that matches none of the first
    // three counts as Italian, so a further language in the suite below needs its own branch here.
    const QString language = GetParam() == kTextOffsetGerman    ? QStringLiteral("de")
                             : GetParam() == kTextOffsetEnglish ? QStringLiteral("en")
                             : GetParam() == kTextOffsetFrench  ? QStringLiteral("fr")
                                                                : QStringLiteral("it");
    // Real message boxes are needed, since a recorded box has no layout to audit.
    setUiServices(std::make_unique<WidgetUiServices>());
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString text = c.text(Path());
        const QString title = fkt_SystemGetText(c.title);
        ASSERT_FALSE(title.isEmpty());
        // A "%%" still in the text would be a placeholder that received no value.
        ASSERT_FALSE(text.contains(QLatin1String("%%"))) << text.toStdString();
        QStringList findings;
        QString shownTitle;
        // msgBox below blocks until its box is closed, so the audit is queued beforehand and runs
        // inside the box's own event loop. The locals captured by reference outlive it for the
        // same reason. If no modal widget turns up within 10 seconds, shownTitle stays empty and
        // the title comparison fails.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Layout and title are read while the box is still open; the click then ends the modal
            // loop and lets msgBox return.
            findings = test::AuditLayout(box, QStringLiteral("file_problem_") + QLatin1String(c.name), language);
            shownTitle = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        uiServices().msgBox(text, vbOKOnly | vbExclamation, title);
        EXPECT_EQ(shownTitle, title);
        EXPECT_LAYOUT_CLEAN(findings);
    }
    setUiServices(nullptr);
}

// The parameter is the text offset itself, so the ten cases run once per language, 40 boxes in
// all.
INSTANTIATE_TEST_SUITE_P(Languages, FileProblemBox,
                         ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian));
