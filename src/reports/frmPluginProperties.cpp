/*
 * Edits one data action: its result selection, sequence number, protocol setting and at most one
 * plug-in. The caller hands over its action list with setActionList, and the hidden
 * labfrmGeneralSettingsIndex tells whether cmdOk_Click appends a row, updates one or changes none.
 * The plug-in's own row holds the folder and file name from which every path is put together
 * again. The free functions at the top fill action rows, keep their tip texts and prepare
 * versions, start folders and filters; the export dialog uses some of them too.
 */
#include "reports/frmPluginProperties.h"

#include "reports/modPluginHost.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsToolTip.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tormelle {

namespace {

// Texts of the dialog.
constexpr int kTextCaption = 4500;
constexpr int kTextCommon = 4501;
constexpr int kTextSelection = 3066;
constexpr int kTextSequence = 3067;
constexpr int kTextProtocolFile = 3068;
constexpr int kTextPlugins = 3069;
constexpr int kTextSetup = 4502;
constexpr int kTextRemove = 3071;
constexpr int kTextAdd = 4503;
constexpr int kTextAccept = 4504;
constexpr int kTextCancel = 4505;
// First of three consecutive numbers: loadTexts takes 4506, 4507 and 4508 for the first three
// column headings.
constexpr int kTextColumnName = 4506;
// First of three consecutive numbers, 4509 to 4511, in the order of the entries in cboResult.
constexpr int kTextResultAll = 4509;
// The number after it, 4513, is the second entry of cboProtocol.
constexpr int kTextProtocolOff = 4512;
constexpr int kTextFileDialogTitle = 4515;
constexpr int kTextHelp = 1026;

// The full plug-in path is kept under this role in column 0, apart from the visible texts.
constexpr int kTagRole = Qt::UserRole;
// The dialog's size as designed, in twips, and the least width of its plug-in list in pixels.
constexpr double kWidthTwips = 7200;
constexpr double kHeightTwips = 4200;
constexpr int kListMinimumWidth = 420;
// Upper limit that txtSequence_Change enforces while the user types.
constexpr int kLargestSequence = 255;

// Without autoDefault a focused button does not claim the Enter key, so Enter stays with cmdOk,
// the dialog's default button.
QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

// Constructing the item with the list as parent appends it at the end and makes the list its
// owner; the caller must not delete the returned row while the list may still use it. The tick in
// column 0 holds the active state.
QTreeWidgetItem* AddActionRow(QTreeWidget* list, bool active)
{
    auto* row = new QTreeWidgetItem(list);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, active ? Qt::Checked : Qt::Unchecked);
    return row;
}

// Choices are written twice, as text for the user and as a number in a column of its own. The
// row's tick is left alone, so editing an action does not switch it on or off.
void SetActionRowTexts(QTreeWidgetItem* row, const QString& selectionText, int selection, const QString& sequence,
                       const QString& protocolText, int protocol, const QString& pluginShort, const QString& pluginPath)
{
    row->setText(kActionColSelectionText, selectionText);
    row->setText(kActionColSelection, QString::number(selection));
    row->setText(kActionColSequence, sequence);
    row->setText(kActionColProtocolText, protocolText);
    // Any value other than 0 is stored as "1", so the column holds nothing but "0" or "1".
    row->setText(kActionColProtocol, protocol != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    row->setText(kActionColPluginShort, pluginShort);
    row->setText(kActionColPlugin, pluginPath);
    // The tag repeats the full path, so that the row's tip can show what the shortened text leaves
    // out.
    SetPluginRowTag(row, pluginPath);
}

// A missing item gives an empty string, so callers may pass a null row; SetPluginRowTag, in
// contrast, needs a real item.
QString PluginRowTag(const QTreeWidgetItem* item) { return item ? item->data(0, kTagRole).toString() : QString(); }

void SetPluginRowTag(QTreeWidgetItem* item, const QString& tag) { item->setData(0, kTagRole, tag); }

// One tip serves the whole list: it is created when the mouse first enters a row and from then on
// only gets a new text. The caller owns it through the pointer passed in and may reset it, after
// which the next row creates it again.
void sub_PluginListShowRowTip(std::unique_ptr<clsToolTip>& toolTip, QWidget* form, QTreeWidget* list,
                              QTreeWidgetItem* row)
{
    if (!row)
        return;
    if (!toolTip) {
        toolTip = std::make_unique<clsToolTip>();
        toolTip->Create(form);
        toolTip->setMaxTipWidth(240);
        toolTip->setDelayTime(clsToolTip::TTDT_AUTOPOP, 20000);
        toolTip->AddTool(list);
    }
    toolTip->setToolText(list, PluginRowTag(row));
}

QString PluginVersionText(const QString& version, int unknownText)
{
    const QString text = QStringLiteral("V") + version;
    return text == QLatin1String("V0.0.0.0") ? fkt_SystemGetText(unknownText) : text;
}

QString PluginDialogStartFolder(const QString& folder)
{
    QString start = folder;
    // The program's plug-in folder is taken only if the wanted folder neither exists nor can be
    // created. An existing folder is not touched, since the second test is then skipped.
    if (!fkt_FileFolderExists(start) && fkt_FileCreatePath(start, 0) != -1)
        start = appPaths().strProgramDir + QStringLiteral("/Plug-In");
    // Needed for the fallback, which may not exist yet either. The result is not checked, so the
    // returned folder is not guaranteed to exist.
    fkt_FileCreatePath(start, 0);
    return start;
}

QString PluginFileFilter()
{
    // Label and patterns alternate, separated by bars, the patterns within one entry by
    // semicolons. Every label must be followed by its patterns, or all later pairs would shift.
    return fkt_SystemGetText(4516) + QStringLiteral(" (*.dll;*.tlp)|*.dll;*.tlp|") + fkt_SystemGetText(4517)
        + QStringLiteral(" (*.exe)|*.exe") + QStringLiteral("|") + fkt_SystemGetText(4540)
        + QStringLiteral("(*.bat;*.cmd)|*.bat;*.cmd|") + fkt_SystemGetText(4541)
        + QStringLiteral(" (*.dll;*.tlp;*.bat;*.cmd;*.exe)|*.dll;*.tlp;*.bat;*.cmd;*.exe|") + fkt_SystemGetText(4542)
        + QStringLiteral(" (*.*)|*.*");
}

frmPluginProperties::frmPluginProperties(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmPluginProperties"), true)
{
    fraCommon = new QGroupBox(this);
    fraCommon->setObjectName(QStringLiteral("fraCommon"));
    labResult = MakeLabel(fraCommon, "labResult");
    cboResult = new QComboBox(fraCommon);
    cboResult->setObjectName(QStringLiteral("cboResult"));
    labSequence = MakeLabel(fraCommon, "labSequence");
    txtSequence = new QLineEdit(fraCommon);
    txtSequence->setObjectName(QStringLiteral("txtSequence"));
    labProtocol = MakeLabel(fraCommon, "labProtocol");
    cboProtocol = new QComboBox(fraCommon);
    cboProtocol->setObjectName(QStringLiteral("cboProtocol"));
    auto* common = new QGridLayout(fraCommon);
    common->addWidget(labResult, 0, 0);
    common->addWidget(cboResult, 1, 0);
    common->addWidget(labSequence, 0, 1);
    common->addWidget(txtSequence, 1, 1);
    common->addWidget(labProtocol, 0, 2);
    common->addWidget(cboProtocol, 1, 2);
    common->setColumnStretch(0, 1);
    common->setColumnStretch(2, 1);

    fraPlugin = new QGroupBox(this);
    fraPlugin->setObjectName(QStringLiteral("fraPlugin"));
    lvwPlugins = new QTreeWidget(fraPlugin);
    lvwPlugins->setObjectName(QStringLiteral("lvwPlugins"));
    lvwPlugins->setRootIsDecorated(false);
    lvwPlugins->setColumnCount(kPluginColumns);
    // Without mouse tracking the view reports itemEntered only while a mouse button is held, and
    // the row tips would not follow the pointer.
    lvwPlugins->setMouseTracking(true);
    lvwPlugins->setMinimumWidth(kListMinimumWidth);
    lvwPlugins->setMinimumHeight(70);
    // Name, shortened folder and version as wide as they need; the whole folder takes the rest of the
    // row and, where it is longer, is shortened in its middle (the row's tip shows it whole).
    lvwPlugins->header()->setStretchLastSection(false);
    lvwPlugins->setTextElideMode(Qt::ElideMiddle);
    lvwPlugins->setProperty(kElidesOnPurposeProperty, QVariantList{kPluginColPath});
    // In a scrolling view the mouse and resize events go to the viewport, not to the list itself,
    // so the filter has to be installed there.
    lvwPlugins->viewport()->installEventFilter(this);
    cmdAdd = MakeButton(fraPlugin, "cmdAdd");
    cmdRemove = MakeButton(fraPlugin, "cmdRemove");
    cmdSetup = MakeButton(fraPlugin, "cmdSetup");
    cmdRemove->setEnabled(false);
    cmdSetup->setEnabled(false);
    auto* pluginButtons = new QVBoxLayout;
    pluginButtons->addWidget(cmdAdd);
    pluginButtons->addWidget(cmdRemove);
    pluginButtons->addWidget(cmdSetup);
    pluginButtons->addStretch();
    auto* plugin = new QHBoxLayout(fraPlugin);
    plugin->addWidget(lvwPlugins, 1);
    plugin->addLayout(pluginButtons);

    cmdOk = MakeButton(this, "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = MakeButton(this, "cmdCancel");
    cmdHelp = MakeButton(this, "cmdHelp");
    labfrmGeneralSettingsIndex = MakeLabel(this, "labfrmGeneralSettingsIndex");
    // The value -1 stands for no row: cmdOk_Click then neither appends nor updates. The code that
    // opens the dialog has to set 0 or a row number, counted from 1.
    labfrmGeneralSettingsIndex->setText(QStringLiteral("-1"));
    labfrmGeneralSettingsIndex->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraCommon);
    layout->addWidget(fraPlugin, 1);
    layout->addLayout(buttons);

    connect(cmdAdd, &QPushButton::clicked, this, &frmPluginProperties::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmPluginProperties::cmdRemove_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmPluginProperties::cmdSetup_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmPluginProperties::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPluginProperties::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmPluginProperties::cmdHelp_Click);
    connect(txtSequence, &QLineEdit::textChanged, this, &frmPluginProperties::txtSequence_Change);
    // The line edit has no signal for receiving the focus, so eventFilter watches for it and calls
    // txtSequence_GotFocus.
    txtSequence->installEventFilter(this);
    connect(lvwPlugins, &QTreeWidget::itemEntered, this,
            [this](QTreeWidgetItem* row) { sub_PluginListShowRowTip(m_toolTip, this, lvwPlugins, row); });

    fileDialog = [this](const QString& title, const QString& folder, const QString& filter) {
        // Qt expects the name filters in one string separated by two semicolons, so the
        // bar-separated form is split first and joined again.
        ModalDialog<QFileDialog> dialog(this, title, folder, FileDialogNameFilters(filter).join(QStringLiteral(";;")));
        dialog->setFileMode(QFileDialog::ExistingFile);
        // The dialog object may be gone after exec, therefore it is tested before its files are
        // read. Each of these cases returns an empty string, which cmdAdd_Click takes as
        // cancelled.
        if (dialog.exec() != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().first();
    };

    // The headings must be set before the columns are fitted, because the fit takes their width
    // into account.
    loadTexts();
    fitColumns();
}

// Gives the path column whatever the other three leave, but at least the width of its heading.
// With a viewport of 600 and 380 for the others it gets 220; with a viewport of 400 the remaining
// 20 would be too narrow, so the heading's width counts.
void frmPluginProperties::fitPathColumn()
{
    int others = 0;
    for (int c : {kPluginColName, kPluginColFolder, kPluginColVersion})
        others += lvwPlugins->columnWidth(c);
    lvwPlugins->setColumnWidth(kPluginColPath, std::max(lvwPlugins->header()->sectionSizeHint(kPluginColPath),
                                                        lvwPlugins->viewport()->width() - others));
}

// Called again after a plug-in is added, since its texts may need more room. The list's minimum
// width grows with the columns, and the window size is then set anew from the design size.
void frmPluginProperties::fitColumns()
{
    int need = 2 * lvwPlugins->frameWidth() + lvwPlugins->header()->sectionSizeHint(kPluginColPath);
    for (int c : {kPluginColName, kPluginColFolder, kPluginColVersion}) {
        // The function is given column numbers one higher than Qt's, hence c + 1, while
        // columnWidth takes c as it is.
        sub_ToolsListViewAutoSize(lvwPlugins, c + 1, kListViewAutoSizeUseHeader);
        need += lvwPlugins->columnWidth(c);
    }
    // A need of 300 pixels still gives the least width of 420; a need of 500 gives 500.
    lvwPlugins->setMinimumWidth(std::max(kListMinimumWidth, need));
    fitPathColumn();
    // The frame's room counts at once, before its layout runs.
    fraPlugin->layout()->invalidate();
    fraPlugin->updateGeometry();
    setDesignSize(kWidthTwips, kHeightTwips);
}

frmPluginProperties::~frmPluginProperties() = default;

void frmPluginProperties::loadTexts()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(kTextCaption));
    fraCommon->setTitle(fkt_SystemGetText(kTextCommon));
    labResult->setText(fkt_SystemGetText(kTextSelection));
    labSequence->setText(fkt_SystemGetText(kTextSequence));
    labProtocol->setText(fkt_SystemGetText(kTextProtocolFile));
    fraPlugin->setTitle(fkt_SystemGetText(kTextPlugins));
    cmdSetup->setText(fkt_SystemGetText(kTextSetup));
    cmdRemove->setText(fkt_SystemGetText(kTextRemove));
    cmdAdd->setText(fkt_SystemGetText(kTextAdd));
    cmdOk->setText(fkt_SystemGetText(kTextAccept));
    cmdCancel->setText(fkt_SystemGetText(kTextCancel));
    cmdHelp->setText(fkt_SystemGetText(kTextHelp));
    lvwPlugins->setHeaderLabels({fkt_SystemGetText(kTextColumnName), fkt_SystemGetText(kTextColumnName + 1),
                                 fkt_SystemGetText(kTextColumnName + 2), QStringLiteral("Pfad")});
    // Clearing first keeps the entries from doubling if the texts are loaded again. The order of
    // the entries matters, because cmdOk_Click stores the index and not only the text.
    cboResult->clear();
    for (int i = 0; i < 3; ++i)
        cboResult->addItem(fkt_SystemGetText(kTextResultAll + i));
    cboProtocol->clear();
    cboProtocol->addItem(fkt_SystemGetText(kTextProtocolOff));
    cboProtocol->addItem(fkt_SystemGetText(kTextProtocolOff + 1));
}

// Connects the dialog to the caller's list and must be called before cmdOk_Click can store
// anything; without a list, OK only closes the dialog. Either button may be null and is then
// skipped.
void frmPluginProperties::setActionList(QTreeWidget* list, QPushButton* removeButton, QPushButton* propertiesButton)
{
    m_actionList = list;
    m_actionRemove = removeButton;
    m_actionProperties = propertiesButton;
}

// Takes the folder with its closing separator, because folder and name are joined without adding
// one. The folder appears shortened in one column and whole in another, and only the whole one is
// used to build paths.
void frmPluginProperties::AddPluginRow(const QString& folder, const QString& fileName, const QString& versionText)
{
    auto* row = new QTreeWidgetItem(lvwPlugins);
    row->setText(kPluginColName, fileName);
    row->setText(kPluginColFolder, fkt_FileCompactPath(folder, kPluginPathDisplayLength));
    row->setText(kPluginColVersion, versionText);
    row->setText(kPluginColPath, folder);
    SetPluginRowTag(row, folder + fileName);
    lvwPlugins->setCurrentItem(row);
    fitColumns();
}

// Reads the first row, the only one this dialog lets the user add. The path is joined from the
// stored columns and made absolute; an empty list gives an empty string.
QString frmPluginProperties::ListedPluginPath() const
{
    const QTreeWidgetItem* row = lvwPlugins->topLevelItem(0);
    if (!row)
        return QString();
    return fkt_FileGetAbsPath(row->text(kPluginColPath) + row->text(kPluginColName));
}

// The file must have a folder part and pass the plug-in check before a row is added. Every earlier
// return leaves the list and the buttons unchanged.
void frmPluginProperties::cmdAdd_Click()
{
    const QString folder = PluginDialogStartFolder(appSettings().strPluginDir);
    const QString chosen = fileDialog(fkt_SystemGetText(kTextFileDialogTitle), folder, PluginFileFilter());
    if (chosen.isEmpty())
        return;
    const QString stored = fkt_FileGetRelPath(chosen);
    const QString folderPart = fkt_FileGetFolderPart(stored);
    const QString fileName = fkt_FileGetFileName(stored);
    if (folderPart.isEmpty())
        return;
    // The checks need the absolute path, while the row keeps the stored form.
    const QString absolute = fkt_FileGetAbsPath(stored);
    if (fkt_FileShowPluginProblem(absolute))
        return;
    AddPluginRow(folderPart, fileName, PluginVersionText(fkt_FileGetFileTypeText(absolute).strVersion));
    cmdSetup->setEnabled(fkt_FileHasPluginSetup(absolute) == -1);
    // An action has one plug-in, so adding is blocked until cmdRemove_Click has emptied the list.
    cmdAdd->setEnabled(false);
    cmdRemove->setEnabled(true);
}

void frmPluginProperties::cmdRemove_Click()
{
    if (lvwPlugins->topLevelItemCount() > 0) {
        QTreeWidgetItem* row = lvwPlugins->currentItem() ? lvwPlugins->currentItem() : lvwPlugins->topLevelItem(0);
        // Deleting the item also takes it out of the list, so the count read below is already the
        // new one.
        delete row;
        // The tip still holds the deleted row's path; it is created anew when the mouse enters
        // another row.
        m_toolTip.reset();
    }
    const bool rows = lvwPlugins->topLevelItemCount() > 0;
    cmdRemove->setEnabled(rows);
    cmdAdd->setEnabled(!rows);
    // Without a plug-in there is no setup to run.
    if (!rows)
        cmdSetup->setEnabled(false);
}

// Called from eventFilter for each mouse release in the list, even beside the row. It selects the
// first row again and asks anew whether its plug-in has a setup.
void frmPluginProperties::lvwPlugins_Click()
{
    if (lvwPlugins->topLevelItemCount() == 0)
        return;
    lvwPlugins->setCurrentItem(lvwPlugins->topLevelItem(0));
    cmdSetup->setEnabled(fkt_FileHasPluginSetup(ListedPluginPath()) == -1);
}

void frmPluginProperties::cmdSetup_Click() { fkt_FileCallPluginSetup(ListedPluginPath()); }

// Transfers the dialog's values to the caller's list and closes. Without a plug-in both path texts
// stay empty, and the action is stored all the same.
void frmPluginProperties::cmdOk_Click()
{
    if (m_actionList) {
        const QTreeWidgetItem* plugin = lvwPlugins->topLevelItem(0);
        QString pluginShort;
        QString pluginPath;
        if (plugin) {
            // Only the folder is shortened for display; the file name stays whole. The full path
            // goes into the row separately.
            pluginShort = fkt_FileCompactPath(plugin->text(kPluginColPath), kPluginPathDisplayLength)
                + plugin->text(kPluginColName);
            pluginPath = plugin->text(kPluginColPath) + plugin->text(kPluginColName);
        }
        const QString index = labfrmGeneralSettingsIndex->text();
        QTreeWidgetItem* row = nullptr;
        // Index "0" asks for a new action, which starts out active.
        if (index == QLatin1String("0")) {
            row = AddActionRow(m_actionList, true);
        } else {
            bool ok = false;
            const int position = index.toInt(&ok);
            // A row beyond the list's end updates nothing.
            if (ok && position >= 1 && position <= m_actionList->topLevelItemCount())
                row = m_actionList->topLevelItem(position - 1);
        }
        if (row)
            SetActionRowTexts(row, cboResult->currentText(), cboResult->currentIndex(), txtSequence->text(),
                              cboProtocol->currentText(), cboProtocol->currentIndex(), pluginShort, pluginPath);
        // Once the list has a row, the caller's buttons for removing and editing make sense,
        // whether the row was added now or before.
        if (m_actionList->topLevelItemCount() > 0) {
            if (m_actionRemove)
                m_actionRemove->setEnabled(true);
            if (m_actionProperties)
                m_actionProperties->setEnabled(true);
        }
    }
    unload();
}

void frmPluginProperties::cmdCancel_Click() { unload(); }

void frmPluginProperties::userClose() { unload(); }

void frmPluginProperties::cmdHelp_Click() { sub_FormatShowHelpContext(this, kPluginPropertiesHelpContext); }

// Keeps the text from the moment the box gets the focus; txtSequence_Change hands it to the
// numeric check together with the new text.
void frmPluginProperties::txtSequence_GotFocus() { m_keptSequence = txtSequence->text(); }

void frmPluginProperties::txtSequence_Change()
{
    // The setText call below raises textChanged again. The flag ends that nested call at once, so
    // the correction is not itself corrected.
    if (m_inSequenceChange)
        return;
    m_inSequenceChange = true;
    // The check works on a copy of text and cursor position and may change it; the result is then
    // taken over into the box.
    TextBoxState box;
    box.text = txtSequence->text();
    box.cursorPosition = txtSequence->cursorPosition();
    sub_FormatCheckTxtNumeric(box, m_keptSequence);
    sub_FormatTakeCheckedText(txtSequence, box);
    QString text = box.text;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // An input of 300 becomes 255. An empty text is no number, so it stays empty and the user can
    // clear the box to type a new value.
    if (ok && value > kLargestSequence)
        text = QString::number(kLargestSequence);
    // The text is written only if it differs, because setText would otherwise move the cursor to
    // the end at each keystroke.
    if (text != txtSequence->text()) {
        txtSequence->setText(text);
        txtSequence->setCursorPosition(static_cast<int>(text.size()));
    }
    m_inSequenceChange = false;
}

// Only listens: after its own work it passes every event to the base class, so typing, clicking
// and resizing go on as usual. The handlers therefore run before the widget itself deals with the
// event.
bool frmPluginProperties::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSequence && event->type() == QEvent::FocusIn)
        txtSequence_GotFocus();
    else if (watched == lvwPlugins->viewport() && event->type() == QEvent::MouseButtonRelease)
        lvwPlugins_Click();
    else if (watched == lvwPlugins->viewport() && event->type() == QEvent::Resize)
        fitPathColumn();
    return FormDialog::eventFilter(watched, event);
}

}  // namespace tormelle
