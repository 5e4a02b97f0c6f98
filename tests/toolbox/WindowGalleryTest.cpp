// Every window of the toolbox and the password prompts, laid out in each of the four languages: each
// text shown whole, at the window's size and at its least size. With TORMELLE_SCREENSHOT_DIR set, each window is also saved there by the window dump
// (<window>_<de|en>.png and .ini), for looking at them from outside.

#include "WindowChecks.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "devices/frmMeasXY.h"
#include "settings/frmPassword.h"
#include "settings/frmValidation.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmMemory.h"
#include "toolbox/frmMessage.h"
#include "toolbox/frmProgress.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/frmProtocolTip.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class WindowGallery : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = static_cast<int16_t>(GetParam());
    }

    /// Checks the window's texts and, when asked for, saves its picture.
    void Look(QWidget* window, const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_EQ(test::CutOffTexts(window), QStringList()) << name.toStdString();
        EXPECT_LAYOUT_CLEAN(test::AuditLayoutAtBothSizes(window, name));
    }
};

}  // namespace

TEST_P(WindowGallery, OwnMessageBoxWithThreeButtonsIconAndOption)
{
    test::WhenWindowOpens(QStringLiteral("frmMessage"), [this](QWidget* w) {
        Look(w, QStringLiteral("frmMessage"));
        static_cast<frmMessage*>(w)->Button2->click();
    });
    const QString message = TextWith(7912, QStringLiteral("TARVENTIS 4720")) + kLineBreak + fkt_SystemGetText(7910);
    EXPECT_EQ(fkt_MessageShow(message, fkt_SystemGetText(7911), fkt_SystemGetText(4402), fkt_SystemGetText(4403),
                              fkt_SystemGetText(3983), 48, 1, QStringLiteral("GalleryMessage")),
              2);
}

TEST_P(WindowGallery, PasswordPrompts)
{
    frmValidation prompt;
    prompt.labText->setText(fkt_SystemGetText(6200));
    prompt.show();
    Look(&prompt, QStringLiteral("frmValidation"));
    frmPassword confirm;
    confirm.show();
    Look(&confirm, QStringLiteral("frmPassword"));
}

TEST_P(WindowGallery, ProgressWindows)
{
    auto* transfer = new frmProgress;
    transfer->StartTransfer(12);
    transfer->StepTransfer(QStringLiteral("PROGRAM 3"));
    Look(transfer, QStringLiteral("frmProgress"));
    transfer->AddMessage(QStringLiteral("MFRE! 1: -3"));
    transfer->EndTransfer();
    Look(transfer, QStringLiteral("frmProgress_messages"));
    transfer->unload();

    QWidget owner;
    owner.show();
    sub_FormatProgressStart(&owner, fkt_SystemGetText(8951), 10);
    fkt_FormatProgressStep(QStringLiteral("Data/2024/03/05\nComponent A"), 4);
    Look(ProgressWindow(), QStringLiteral("frmProgress1"));
    sub_FormatProgressEnd(&owner);
}

TEST_P(WindowGallery, MemoryAndTipWindows)
{
    frmMemory memory;
    memory.show();
    Look(&memory, QStringLiteral("frmMemory"));
    frmProtocolTip tip;
    tip.show();
    Look(&tip, QStringLiteral("frmProtocolTip"));
}

TEST_P(WindowGallery, ChannelInputTest)
{
    auto* channels = new frmMeasXY;
    channels->show();
    Look(channels, QStringLiteral("frmMeasXY"));
    channels->labMessage->setText(fkt_SystemGetText(6600) + QStringLiteral(" \"-11\""));
    Look(channels, QStringLiteral("frmMeasXY_error"));
    channels->unload();
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowGallery,
                         ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian),
                         [](const auto& info) { return test::LanguageSuffix(info.param).toStdString(); });
