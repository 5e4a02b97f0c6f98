// The about window, offscreen: its controls and texts, the service-menu button by the selected
// station's firmware, the key collector, the logo animation, the links and the system-information
// button with the system-information window, and the shell's wiring of both new windows.

#include "ShellTestSupport.h"
#include "../toolbox/WindowChecks.h"

#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "devices/DeviceListView.h"
#include "records/DeviceSlot.h"
#include "link/CommContext.h"
#include "shell/ShellHooks.h"
#include "shell/ShellWiring.h"
#include "shell/frmAbout.h"
#include "shell/frmIntro.h"
#include "shell/frmSysInfo.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Builds the windows directly, reads their public controls and drives them with synthetic keys,
// clicks and timer calls. What a window shows depends on state that outlives it: the text offset
// selects the language, and the device list with its selected slot decides about the service menu.
// Tests therefore set that state before they construct the window. Where a click or hook opens a
// second window, a handler is registered first with WhenWindowOpens; it reads what is needed and
// presses the closing button.
class AboutWindow : public ShellWindowTest {};

}  // namespace

TEST_F(AboutWindow, ShowsTheProductTheMakerAndTheVersion)
{
    frmAbout about;
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Info about Tormelle 4720"));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral("Tormelle 4720"));
    EXPECT_TRUE(about.lblTitle->font().bold());
    EXPECT_EQ(about.fraContact->title(), QStringLiteral("Manufacturer"));
    EXPECT_EQ(about.fraVersion->title(), QStringLiteral("Version"));
    // The phone line is compared with the text table, so rewording entry 6004 does not break the
    // test; the web and mail addresses are fixed literals.
    EXPECT_EQ(about.labPhone->text(), fkt_SystemGetText(6004));
    EXPECT_EQ(about.labInternetText->text(), QStringLiteral("www.quarvel.example"));
    EXPECT_EQ(about.labMailText->text(), QStringLiteral("info@quarvel.example"));
    EXPECT_EQ(about.labInternetText->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(about.labMailText->font().underline());
    EXPECT_EQ(about.lblDescription->text(),
              QStringLiteral("Tormelle 4720 ") + TextWith(6008, QStringLiteral("TARVENTIS 4720")));
    // Date and version come from the intro window's static functions, which keeps both windows
    // telling the same.
    EXPECT_EQ(about.labDate->text(), frmIntro::DateText());
    EXPECT_EQ(about.lblVersion->text(), frmIntro::VersionText());
    EXPECT_EQ(about.cmdSysInfo->text(), QStringLiteral("&Systeminfo..."));
    EXPECT_EQ(about.cmdOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.cmdOK->isDefault());
    EXPECT_EQ(about.cmdServicemenu->text(), QStringLiteral("Service menu..."));
    EXPECT_EQ(about.fraContact->geometry(), QRect(8, 36, 309, 145));
    // The expected position is given in twips. At 96 dpi a pixel is 15 twips, so 4920 twips make
    // 328 pixels. Just the left edge is compared, not the height at which the button sits.
    EXPECT_EQ(about.cmdOK->geometry().topLeft().x(), TwipsToPixels(4920));
    // A lower bound, so the window may be wider than its design size but not narrower.
    EXPECT_GE(about.width(), DialogClientSize(6270, 7350).width());
    // Looked up by object name as plain QObject, because timLogo is a timer and not a widget.
    // imgLogo_0 and imgLogo_13 are the two ends of the logo's frame array.
    for (const char* name : {"labCompany", "labAddress", "labCity", "labFax", "labFaxText", "labMail", "labInternet",
                             "picLogo", "imgImage", "imgLogo_0", "imgLogo_13", "timLogo"})
        EXPECT_NE(about.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
}

TEST_F(AboutWindow, TheServiceMenuButtonNeedsASelectedStationWithFirmware200601)
{
    window();
    {
        frmAbout about;
        // The window is not shown here, so isVisible would be false for any button; isHidden tells
        // whether the button itself was hidden. The decision must therefore already fall during
        // construction.
        EXPECT_TRUE(about.cmdServicemenu->isHidden());
        EXPECT_EQ(commContext().intCurrentDevice, -1);
    }
    const int slot = AddStation(1, QStringLiteral("10000001"), QStringLiteral("Press"));
    deviceListView().intSelected = slot;
    // 200512 lies just below the limit and 200601, set further down, is the limit itself, so the
    // pair pins down that 200601 is included.
    deviceList().slot(slot).strVersion = QStringLiteral("200512 V1.0");
    {
        // A deliberately wrong value: afterwards it must equal the selected slot, which proves
        // that constructing the window overwrites the current device instead of trusting what was
        // there.
        commContext().intCurrentDevice = 7;
        frmAbout about;
        EXPECT_TRUE(about.cmdServicemenu->isHidden());
        EXPECT_EQ(commContext().intCurrentDevice, slot);
    }
    deviceList().slot(slot).strVersion = QStringLiteral("200601 V1.0");
    frmAbout about;
    EXPECT_FALSE(about.cmdServicemenu->isHidden());
}

TEST_F(AboutWindow, EveryKeyAddsItsCodeAsACharacter)
{
    frmAbout about;
    about.show();
    // Typed in lower case but collected as "SV", because the key's code is added and not the typed
    // text; the code of the S key is that of the capital letter.
    QTest::keyClicks(&about, QStringLiteral("sv"));
    // Sent to a child button, so the window must collect keys even when one of its controls
    // receives them. Shift produces no text, yet it adds character 16, not Qt's own much larger
    // key value.
    QTest::keyClick(about.cmdSysInfo, Qt::Key_Shift);
    QTest::keyClick(&about, Qt::Key_7);
    EXPECT_EQ(about.collectedKeys(), QStringLiteral("SV") + QChar(16) + QStringLiteral("7"));
}

TEST_F(AboutWindow, TheLogoRunsThroughItsFourteenFramesEvery100Ms)
{
    frmAbout about;
    EXPECT_TRUE(about.timLogo->isActive());
    EXPECT_EQ(about.timLogo->interval(), 100);
    EXPECT_FALSE(about.picLogo->isHidden());
    EXPECT_TRUE(about.imgImage->isHidden());
    ASSERT_EQ(about.imgLogo.size(), 14);
    EXPECT_EQ(about.imgLogo[0]->pos(), QPoint(TwipsToPixels(120), TwipsToPixels(120)));
    // The tick is called directly instead of waiting 100 ms. No event loop runs in this test, so
    // the active timer cannot slip in extra ticks and upset the count.
    about.timLogo_Timer();
    EXPECT_EQ(about.logoIndex(), 1);
    EXPECT_FALSE(about.imgLogo[1]->isHidden());
    EXPECT_TRUE(about.imgLogo[0]->isHidden());
    // With the tick above this makes 14, one for each frame, so the index goes 1, 2, up to 13 and
    // then wraps to 0.
    for (int i = 0; i < 13; ++i)
        about.timLogo_Timer();
    EXPECT_EQ(about.logoIndex(), 0);
    EXPECT_FALSE(about.imgLogo[0]->isHidden());
    EXPECT_TRUE(about.imgLogo[13]->isHidden());
}

TEST_F(AboutWindow, TheLinksOpenTheWebPageAndANewMail)
{
    frmAbout about;
    about.show();
    UrlCatcher catcher;
    // Qt now hands URLs of this scheme to the catcher's "open" slot, so no browser or mail program
    // starts.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    QTest::mouseClick(about.labInternetText, Qt::LeftButton);
    QTest::mouseClick(about.labMailText, Qt::LeftButton);
    // The handlers are global while the catcher is local. They are removed before the ASSERT,
    // which leaves the test at once when it fails and would otherwise skip the removal.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("http://www.quarvel.example")));
    // Scheme and path are compared separately, so a query after the address, such as a subject,
    // would not matter.
    EXPECT_EQ(catcher.urls[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(catcher.urls[1].path(), QStringLiteral("info@quarvel.example"));
}

// Where the system has no information program of its own, the program's own window tells what the
// system can: operating system, processor, memory, screens and the Qt version.
TEST_F(AboutWindow, WithoutASystemInformationProgramTheProgramsOwnWindowTells)
{
    frmAbout about;
    QStringList started;
    // Records any program start and reports success, so an attempt to launch one would show up in
    // the list checked below.
    about.startProgram = [&started](const QString& program) {
        started << program;
        return true;
    };
    QStringList values;
    QString title;
    QWidget* owner = nullptr;
    // Registered before the click that opens the window. The handler copies texts, title and owner
    // into locals, so the checks after the click do not touch the window any more.
    WhenWindowOpens(QStringLiteral("frmSysInfo"), [&](QWidget* w) {
        auto* info = static_cast<frmSysInfo*>(w);
        title = info->windowTitle();
        owner = info->parentWidget();
        for (QLabel* value : {info->labOperatingSystemValue, info->labProcessorValue, info->labMemoryValue,
                              info->labScreenValue, info->labQtVersionValue})
            values << value->text();
        info->cmdClose->click();
    });
    about.cmdSysInfo->click();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(title, QStringLiteral("System Information"));
    EXPECT_EQ(owner, &about);
    // The system's own figures (free memory changes from one look to the next).
    const QStringList now = SysInfoValues(GatherSysInfoFacts());
    ASSERT_EQ(values.size(), 5);
    // Index 2, the memory, is left out because its free part can change between the two readings.
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(values[i], now[i]) << i;
    // Compares the part before the first comma: of "16384 MB in all, 9000 MB free" that is "16384
    // MB in all", the total, which stays the same.
    EXPECT_EQ(values[2].section(QLatin1Char(','), 0, 0), now[2].section(QLatin1Char(','), 0, 0));
    EXPECT_EQ(values[4], QString::fromLatin1(qVersion()));
    EXPECT_TRUE(values[3].contains(QStringLiteral(" pixels, "))) << values[3].toStdString();
    // Filled beforehand so that the check below proves the failed lookup empties the output,
    // rather than leaving the caller's old value beside the result 0.
    QString value = QStringLiteral("old");
    EXPECT_EQ(GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"), value), 0);
    EXPECT_TRUE(value.isEmpty());
}

// Each value as the system tells it, in the window's language; what it does not tell reads "unknown".
TEST_F(AboutWindow, TheSystemInformationValuesInEveryLanguage)
{
    SysInfoFacts facts;
    facts.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.kernel = QStringLiteral("linux 6.1.0-18-amd64");
    facts.processor = QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    facts.architecture = QStringLiteral("x86_64");
    facts.logicalProcessors = 12;
    // The factor is 64 bits wide from the start, because 16384 MB is 17179869184 bytes and would
    // overflow a 32-bit product.
    facts.totalMemory = uint64_t{16384} * 1024 * 1024;
    // The odd 12345 bytes are far less than a megabyte and must not show: the expected text still
    // reads 9000 MB.
    facts.availableMemory = uint64_t{9000} * 1024 * 1024 + 12345;
    facts.screens = {{1920, 1080, 96}, {1280, 1024, 96}};
    facts.qtVersion = QStringLiteral("6.4.2");
    // Shows how the facts are joined: the kernel in brackets after the system, architecture and
    // processor count after commas, and one line for each screen.
    EXPECT_EQ(SysInfoValues(facts),
              (QStringList{"Debian GNU/Linux 12 (bookworm) (linux 6.1.0-18-amd64)",
                           "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz, x86_64, 12 logical processors",
                           "16384 MB in all, 9000 MB free", "1920 \u00D7 1080 pixels, 96 dpi\n1280 \u00D7 1024 pixels, 96 dpi",
                           "6.4.2"}));
    intTextOffset() = kTextOffsetFrench;
    EXPECT_EQ(SysInfoValues(facts)[1], QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz, x86_64, 12 processeurs logiques"));
    intTextOffset() = kTextOffsetGerman;
    // Facts without any content give the single word for each of the five values, without leftover
    // commas, brackets or units from the joined forms.
    EXPECT_EQ(SysInfoValues(SysInfoFacts{}), QStringList(5, QStringLiteral("unbekannt")));
    intTextOffset() = kTextOffsetEnglish;
}

// The window reads whole in every language with long values, and speaks only the window's language.
TEST_F(AboutWindow, TheSystemInformationWindowReadsWholeInEveryLanguage)
{
    SysInfoFacts facts;
    facts.operatingSystem = QStringLiteral("Microsoft Windows 10 Enterprise LTSC 2021 Version 21H2");
    facts.kernel = QStringLiteral("winnt 10.0.19044");
    facts.processor = QStringLiteral("Intel(R) Xeon(R) W-2295 CPU @ 3.00GHz");
    facts.architecture = QStringLiteral("x86_64");
    facts.logicalProcessors = 36;
    facts.totalMemory = uint64_t{131072} * 1024 * 1024;
    facts.availableMemory = uint64_t{100000} * 1024 * 1024;
    facts.screens = {{3840, 2160, 144}, {1920, 1200, 96}, {1280, 1024, 96}};
    facts.qtVersion = QStringLiteral("6.4.2");
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The facts are passed in, so the long texts are the same on every machine. The language
        // is set before, since the window is built anew for each one.
        frmSysInfo info(facts);
        info.show();
        // Lets pending show and layout events run, so the audits measure the final geometry.
        QCoreApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&info, QStringLiteral("frmSysInfo")));
        EXPECT_EQ(CutOffTexts(&info), QStringList()) << offset;
        EXPECT_EQ(AuditLanguage(&info, QStringLiteral("frmSysInfo")), QStringList()) << offset;
        DumpWindow(&info, QStringLiteral("frmSysInfo_") + LanguageSuffix(offset));
        // Comes last in the round, because Escape closes the window that the audits and the dump
        // still need.
        QTest::keyClick(&info, Qt::Key_Escape);
        EXPECT_FALSE(info.isVisible()) << offset;
    }
}

TEST_F(AboutWindow, OkAndEscapeCloseIt)
{
    frmAbout about;
    about.show();
    about.cmdOK->click();
    EXPECT_FALSE(about.isVisible());
    frmAbout other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
}

TEST_F(AboutWindow, EveryTextShowsWholeInEveryLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmAbout about;
        // Without a suitable station the button would stay hidden, so it is shown by hand to have
        // its text measured too.
        about.cmdServicemenu->show();
        about.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(CutOffTexts(&about), QStringList()) << offset;
        // The window has one size: design and minimum size are the same.
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&about, QStringLiteral("frmAbout")));
    }
}

TEST_F(AboutWindow, TheShellOpensBothWindowsByHookAndByName)
{
    sub_MainInstallHooks();
    EXPECT_TRUE(static_cast<bool>(shellHooks().showAbout));
    EXPECT_TRUE(static_cast<bool>(shellHooks().showGeneralSettings));
    EXPECT_TRUE(fkt_SystemIsModalFormRegistered(QStringLiteral("frmAbout")));
    EXPECT_TRUE(fkt_SystemIsModalFormRegistered(QStringLiteral("frmGeneralSettings")));
    // The handler presses OK as soon as the window is there, so the hook call below does not leave
    // it open.
    WhenWindowOpens(QStringLiteral("frmAbout"), [](QWidget* w) { static_cast<frmAbout*>(w)->cmdOK->click(); });
    shellHooks().showAbout();
    WhenWindowOpens(QStringLiteral("frmGeneralSettings"), [](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    shellHooks().showGeneralSettings();
    // Getting here is part of the test: both hooks have opened their windows and returned.
    SUCCEED();
}

