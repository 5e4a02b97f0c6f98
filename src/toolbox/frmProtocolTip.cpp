/*
 * Builds the tip window and fills it from a tip file chosen by tip kind and user language. The
 * constructor loads the list and shows the current tip, or a message when loading fails. The list
 * and the position in it are shared state outside the window, so the Next button first moves that
 * state on and then redraws the label from it.
 */
#include "toolbox/frmProtocolTip.h"

#include "records/AppSettings.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modTips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormelle {

frmProtocolTip::frmProtocolTip(QWidget* parent, bool protocolTips)
    : FormDialog(parent, QStringLiteral("frmProtocolTip"), true)
{
    sub_SystemDialogOpened(this);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    // Background and text colour are set together; with only the background white, a dark desktop
    // theme could leave light text on it.
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Picture1->setPalette(white);
    labYouShouldKnow = new QLabel(Picture1);
    labYouShouldKnow->setObjectName(QStringLiteral("labYouShouldKnow"));
    QFont bold = labYouShouldKnow->font();
    bold.setBold(true);
    // The heading is a fifth larger than the label's own font: 10 points become 12.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    labYouShouldKnow->setFont(bold);
    lblTipText = new QLabel(Picture1);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setTextFormat(Qt::PlainText);
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* inner = new QVBoxLayout(Picture1);
    inner->addWidget(labYouShouldKnow);
    inner->addWidget(lblTipText, 1);

    cmdNextTip = new QPushButton(this);
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    // An auto-default button takes over Enter while it has the focus; switching that off leaves
    // Enter to cmdOK.
    cmdNextTip->setAutoDefault(false);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    for (QPushButton* b : {cmdNextTip, cmdOK})
        b->setMinimumWidth(TwipsToPixels(1215));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdNextTip);
    buttons->addWidget(cmdOK);
    auto* main = new QVBoxLayout(this);
    // The stretch gives any extra height to the white area, so the button row keeps its own.
    main->addWidget(Picture1, 1);
    main->addLayout(buttons);

    connect(cmdNextTip, &QPushButton::clicked, this, &frmProtocolTip::cmdNextTip_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmProtocolTip::cmdOK_Click);

    setWindowTitle(fkt_SystemGetText(9450));
    labYouShouldKnow->setText(fkt_SystemGetText(9451));
    cmdNextTip->setText(fkt_SystemGetText(9452));
    cmdOK->setText(fkt_SystemGetText(9453));

    const QString path = TipFilePath(protocolTips, appSettings().bytLanguage);
    QString problem;
    // On failure the loader's own problem text comes first; if it left none, the message names the
    // missing file by its path.
    if (LoadTips(path, &problem))
        DisplayCurrentTip();
    else
        lblTipText->setText(problem.isEmpty() ? TipFileMissingText(path) : problem);
    setDesignSize(kWidth, kHeight);
}

void frmProtocolTip::DisplayCurrentTip()
{
    // While the list is empty the label stays as it is, so a load failure message also survives a
    // press of Next.
    if (!tipState().arrTips.isEmpty())
        lblTipText->setText(CurrentTipText());
}

void frmProtocolTip::cmdNextTip_Click()
{
    // The position must move before the display, which reads the current tip from the shared
    // state.
    subProtocolTipNextTip();
    DisplayCurrentTip();
}

void frmProtocolTip::cmdOK_Click() { unload(); }

}  // namespace tormelle
