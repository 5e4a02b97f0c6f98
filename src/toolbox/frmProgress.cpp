#include "toolbox/frmProgress.h"

#include "records/AppState.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

frmProgress::frmProgress(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmProgress"), false)
{
    setAttribute(Qt::WA_DeleteOnClose);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    labTransmitText = new QLabel(this);
    labTransmitText->setObjectName(QStringLiteral("labTransmitText"));
    labTransmitText->setTextFormat(Qt::PlainText);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdCancel->setMinimumWidth(TwipsToPixels(1215));
    labMessages = new QLabel(this);
    labMessages->setObjectName(QStringLiteral("labMessages"));
    labMessages->hide();
    txtText = new QPlainTextEdit(this);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setReadOnly(true);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette yellow = txtText->palette();
    yellow.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1));
    txtText->setPalette(yellow);
    txtText->hide();
    labValue = new QLabel(this);
    labValue->setObjectName(QStringLiteral("labValue"));
    labValue->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);

    auto* line = new QHBoxLayout;
    line->addWidget(labTransmitText, 1);
    line->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(ProgressBar1);
    main->addLayout(line);
    main->addWidget(labMessages);
    main->addWidget(txtText, 1);

    connect(cmdCancel, &QPushButton::clicked, this, &frmProgress::cmdCancel_Click);
    connect(Timer1, &QTimer::timeout, this, &frmProgress::Timer1_Timer);

    // Load: the first texts give way at once to those of a running transfer.
    setWindowTitle(fkt_SystemGetText(3980));
    labMessages->setText(fkt_SystemGetText(3982));
    cmdCancel->setText(fkt_SystemGetText(3983));
    setWindowTitle(fkt_SystemGetText(7002));
    cmdCancel->setText(fkt_SystemGetText(7001));
    enterOwner(0);
    appState().intProgressCancel = 0;
    Timer1->start();
    setDesignSize(kWidth, kCompactHeight);
}

void frmProgress::StartTransfer(int steps)
{
    setDesignSize(kWidth, kCompactHeight);
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(std::max(steps, 0));
    ProgressBar1->setValue(0);
    labValue->setText(QStringLiteral("0"));
    show();
}

void frmProgress::StepTransfer(const QString& itemText)
{
    const int value = ProgressBar1->value() + 1;
    if (value > ProgressBar1->maximum())
        ProgressBar1->setMaximum(value);
    ProgressBar1->setValue(value);
    labValue->setText(QString::number(value));
    labTransmitText->setText(itemText);
}

void frmProgress::AddMessage(const QString& message)
{
    txtText->appendPlainText(message);
    if (!labMessages->isVisible() || !txtText->isVisible()) {
        labMessages->show();
        txtText->show();
        setDesignSize(kWidth, kMessagesHeight);
    }
}

bool frmProgress::HasMessages() const { return !txtText->isHidden(); }

void frmProgress::CancelTransfer()
{
    setWindowTitle(fkt_SystemGetText(7002));
    cmdCancel->setText(fkt_SystemGetText(7001));
    labTransmitText->clear();
    unload();
}

void frmProgress::EndTransfer()
{
    if (!HasMessages()) {
        unload();
        return;
    }
    setWindowTitle(fkt_SystemGetText(7003));
    ProgressBar1->setValue(ProgressBar1->maximum());
    cmdCancel->setText(fkt_SystemGetText(7323));
}

void frmProgress::cmdCancel_Click()
{
    const bool closes = cmdCancel->text() == fkt_SystemGetText(7000);
    appState().intProgressCancel = -1;
    if (closes)
        unload();
}

void frmProgress::Timer1_Timer()
{
    if (fkt_SystemIsFormLoaded(QStringLiteral("frmProgress")))
        raise();
}

}  // namespace tormelle
