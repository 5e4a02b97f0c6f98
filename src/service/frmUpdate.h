#pragma once
// The version check dialog: on request it downloads the update-info file from the update server,
// lists what it says about newer versions (growing or shrinking one line at a time around its
// centre) and offers the contact address from the file as a link that composes the mail asking for
// the update. Closing is refused while a check runs.

#include "toolbox/FormDialog.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tormelle {

class frmUpdate : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 9075;
    static constexpr int kHeight = 2325;

    explicit frmUpdate(QWidget* parent = nullptr);
    ~frmUpdate() override;

    /// Downloads the address into the local file (the cache is always bypassed); true on success.
    bool FileDownload(const QString& url, const QString& localPath, bool clearCache);

    QGroupBox* fraFrame;
    QListWidget* lstText;
    QLabel* labNote;
    QLabel* labContact;
    QLabel* labMailLink;
    QPushButton* cmdCheck;
    QPushButton* OKButton;
    QPushButton* cmdHelp;

    /// Height of one list line in pixels.
    int lineStep() const { return m_lineStep; }

public slots:
    void cmdCheck_Click();
    void OKButton_Click();
    void cmdHelp_Click();
    void labMailLink_Click();

protected:
    void userClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Grows or shrinks the list one line step per 20 ms until it fits its lines.
    void fitList();
    /// One step: the list, the frame and the dialog `delta` pixels higher (negative: lower), the
    /// controls below the list moved with them, the dialog moved by half of it the other way.
    void stepSize(int delta);

    int m_lineStep = 0;
};

/// Shows the dialog modally; true once it has closed.
bool fkt_UpdateShow(QWidget* parent = nullptr);

}  // namespace tormelle
