/*
 * Shows all general program settings on ten pages, lets the user edit them, and writes them back
 * when OK is pressed. The constructor builds the controls, connects their handlers and then loads
 * the stored values through setPosition and setChecked, which run a handler even when the value
 * does not change, so that dependent controls always match. cmdOk_Click first checks the input and
 * asks its questions, and only then hands over to takeOver, which stores the values, restarts what
 * depends on them and closes the window. Several visible lists have a hidden twin that holds the
 * real value at the same position. The results store can be tested from here in a thread of its
 * own, with the values in the window and without saving them.
 */
#include "shell/frmGeneralSettings.h"

#include "devices/DeviceListView.h"
#include "records/DeviceSlot.h"
#include "devices/modDeviceTable.h"
#include "link/CSocketMaster.h"
#include "link/CommContext.h"
#include "link/modEthernetLink.h"
#include "records/DeviceGroup.h"
#include "measmode/modDataActions.h"
#include "platform/PlatformFiles.h"
#include "reports/frmPluginProperties.h"
#include "reports/modPluginHost.h"
#include "resultstore/ResultStoreConnection.h"
#include "resultstore/modResultStore.h"
#include "records/AppSettings.h"
#include "settings/frmPassword.h"
#include "settings/frmValidation.h"
#include "devices/modDevicesIni.h"
#include "settings/modIniFile.h"
#include "settings/modPassword.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/ShellHooks.h"
#include "shell/modGeneralSettings.h"
#include "shell/modMain.h"
#include "shell/modStartup.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ElidingLabel.h"
#include "records/AppState.h"
#include "toolbox/clsToolTip.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QSysInfo>
#include <QThread>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace tormelle {

namespace {

// Sizes the caption and help tables and the strip of tab buttons; createControls has to add
// exactly this many pages, numbered from 0.
constexpr int kTabCount = 10;
// A tab's place in the strip follows from this: tab 7 lands in row 7 / 5 = 1 and column 7 % 5 = 2.
constexpr int kTabsPerRow = 5;
/// Captions and help contexts of the ten tabs.
constexpr int kTabCaption[kTabCount] = {3003, 3047, 3088, 3036, 3133, 3065, 3132, 3097, 3134, 3073};
// Indexed by page number like the captions, and not in rising order: page 3 has 1220, while page 1
// has 1230.
constexpr int kTabHelp[kTabCount] = {1210, 1230, 1250, 1220, 1265, 1240, 1275, 1260, 1270, 1280};

// These page numbers let the checks behind OK bring the page with the refused box to the front.
// They have to match the numbers given to MakePage.
constexpr int kTabInterfaces = 0;
constexpr int kTabPresentation = 7;
constexpr int kTabMeasmode = 9;

// Longest user name and company.
constexpr int kUserTextLength = 32;
// Shortest program password.
constexpr int kPasswordMinLength = 4;

// Shown in red in place of the adapter list when no adapter was found.
constexpr int kTextNoAdapter = 3154;
// Takes the field's name; the range message below takes the name, the lowest and the highest
// value, in that order.
constexpr int kTextNotWholeNumber = 6226;
constexpr int kTextWholeNumberRange = 6227;
constexpr int kTextPluginFolderTitle = 6228;
constexpr int kTextNotTakenOver = 9867;  ///< "It was not taken over; the print-outs keep the picture they had."
constexpr int kTextCopyFailed = 6230;
// The results store's fields.
constexpr int kTextStoreCaption = 9914;     ///< "Results Store"
// Number of the caption; the two entries of the list follow it directly as 9976 and 9977, in the
// order of the list's positions 0 and 1.
constexpr int kTextStoreEngine = 9975;      ///< "Kept in:", then its two choices
// First of six numbers in a row, used as offsets 0 to 5, so 9983 is the caption of this line's
// name.
constexpr int kTextStoreHost = 9978;        ///< "Server:", "Port:", "Database:", "User:", "TLS (sslmode):", "This line:"
constexpr int kTextStorePassword = 9984;    ///< where the password comes from, then "Test connection"
constexpr int kTextStoreTesting = 9986;     ///< "Testing the connection to '%%'..."
// The number after it, 9401, is the text the months box shows for 0.
constexpr int kTextStoreKeepMonths = 9400;  ///< "Months kept:", then "all"
constexpr int kTextStoreLines = 9987;       ///< the other lines' folders, then "Data folder"
constexpr int kTextStoreLineColumn = 9970;  ///< "Line"
constexpr int kTextStoreLineUnnamed = 9968; ///< "The folder '%%' of the other lines has no line's name.%%..."
// Multiplied by the average character width, this gives the least width of the first column, which
// would otherwise collapse while the list is empty.
constexpr int kStoreLineNameChars = 16;      ///< the room of the list's line column, in average characters
constexpr int kTabDataStorage = 3;

// The setting stores the position in this list and not the rate, so a changed order would give old
// settings another meaning. Position 5, "9600 *", is passed along with the stored value when the
// list is loaded.
const QStringList kBaudrates = {QStringLiteral("300"),   QStringLiteral("600"),    QStringLiteral("1200"),
                                QStringLiteral("2400"),  QStringLiteral("4800"),   QStringLiteral("9600 *"),
                                QStringLiteral("19200"), QStringLiteral("38400"),  QStringLiteral("56000"),
                                QStringLiteral("57600"), QStringLiteral("115200")};
// Again the position is stored. It cannot be exchanged with the one above: 19200 is position 6
// there and 1 here.
const QStringList kSpsBaudrates = {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                                   QStringLiteral("57600"), QStringLiteral("115200")};

/// One folder row of the data-storage tab.
struct FolderRowDef {
    // The four names are the object names of the row's controls. Later steps find the controls
    // again by these names, so a name may be changed only here and must stay unique in the window.
    const char* label;
    int labelText;
    const char* box;
    const char* change;
    const char* show;
    // Number of the folder dialog's title; the caption above the box has its own number,
    // labelText.
    int titleText;
    // Names the folder whose default is used when the box is left empty.
    const char* section;
    // Pointers to the setting's fields, so that one loop can load and store all rows without
    // knowing which folder it handles.
    QString AppSettings::*folder;
    // On OK this field gets the same folder as the one above, so the last used folder starts again
    // from the new one.
    QString AppSettings::*lastFolder;
};
// The order has to be that of the pointer arrays in createControls, which pair controls with rows
// by their index alone. A new row needs an entry in each of them and a higher kFolderRowCount.
const FolderRowDef kFolderRows[] = {
    {"labDeviceSettings", 3037, "txtDeviceSettingsPath", "cmdChangeParameterSettingsPath", "cmdShowParameterSettingsPath",
     6202, "PARAM", &AppSettings::strParamDir, &AppSettings::strLastParamDir},
    {"labProtocols", 3038, "txtProtocolPath", "cmdChangeProtocolPath", "cmdShowProtocolPath", 6203, "DATA",
     &AppSettings::strDataDir, &AppSettings::strLastDataDir},
    {"labMeasdata", 3040, "txtMeasdataPath", "cmdChangeMeasdataPath", "cmdShowMeasdataPath", 6216, "MEASDATA",
     &AppSettings::strMeasdataDir, &AppSettings::strLastMeasdataDir},
    {"labGraphic", 3039, "txtGraphicPath", "cmdChangeGraphicPath", "cmdShowGraphicPath", 6201, "GRAPHIC",
     &AppSettings::strGraphicDir, &AppSettings::strLastGraphicDir},
    {"labStatistics", 3120, "txtStatisticsPath", "cmdChangeStatisticsPath", "cmdShowStatisticsPath", 6221,
     "STATISTICS", &AppSettings::strStatisticDir, &AppSettings::strLastStatisticDir},
    {"labPlugins", 3069, "txtPluginPath", "cmdChangePluginPath", "cmdShowPluginPath", kTextPluginFolderTitle,
     "PLUGINS", &AppSettings::strPluginDir, &AppSettings::strLastPluginDir},
};
// Has to equal the number of entries above: createControls counts with it, while the other loops
// run over the table itself.
constexpr int kFolderRowCount = 6;

// Names and fallbacks are plain Latin-1 literals; an absent value comes back as the fallback.
QString SettingText(const char* name, const char* fallback)
{
    return fkt_RegistryGetSetting(QLatin1String(name), QLatin1String(fallback));
}

/// A "\Settings" value read as a whole number (rounded); the fallback when it holds none.
qint64 SettingNumber(const char* name, const char* fallback)
{
    // The text is read with a decimal point whatever the system's language. " 2.6 " gives 3, while
    // "2,6" or "abc" gives the fallback.
    bool ok = false;
    const double value = SettingText(name, fallback).trimmed().toDouble(&ok);
    // The bounds keep absurd numbers out of the positions and flags made from the result; "2e9"
    // counts as unreadable.
    if (ok && value > -1e9 && value < 1e9)
        return qRound64(value);
    return QString::fromLatin1(fallback).toLongLong();
}

QColor ColourOf(int32_t value)
{
    // The lowest byte is red, then come green and blue: 0x0000FF is pure red and 0xFF8000 is red
    // 0, green 128, blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int32_t ValueOf(const QColor& colour)
{
    // The reverse of ColourOf: red 0, green 128, blue 255 gives 0xFF8000 again. The colour's
    // transparency is dropped.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

/// The label text that names a field in a message: without access key and closing ":".
QString FieldName(const QLabel* label)
{
    // "&Port:" becomes "Port", which reads well inside a message. The label's own text stays
    // unchanged.
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

/// The width of the two small buttons of a folder row: what the wider of "..." and the folder
/// picture needs, without the least width the style gives a button with a caption.
int FolderButtonWidth(const QPushButton* change, const QPushButton* show)
{
    // The style's measures can depend on the widget's state and font, so they are asked for with
    // an option filled from the button itself.
    QStyleOptionButton opt;
    opt.initFrom(change);
    const int frame = 2 * change->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, change)
        + change->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, change);
    // Both buttons get this one width, so that the buttons of all rows line up.
    return std::max(change->fontMetrics().horizontalAdvance(change->text()) + frame, show->sizeHint().width());
}

using controls::Make;
using controls::MakeButton;
using controls::MakeLabel;

/// A tab page with a vertical layout.
QWidget* MakePage(QTabWidget* tabs, int index, QVBoxLayout** layout)
{
    auto* page = new QWidget;
    // The index only names the page and its scroll area. The page's real position comes from the
    // order of the addTab calls, so the pages have to be made in rising order.
    page->setObjectName(QStringLiteral("SSTab1_Tab%1").arg(index));
    *layout = new QVBoxLayout(page);
    // A page that needs more room than the screen has scrolls; OK and Cancel stay in view.
    QScrollArea* scroll = MakeScrollingPage(page);
    scroll->setObjectName(QStringLiteral("SSTab1_Scroll%1").arg(index));
    // Added without a title; the captions are set later together with all other texts.
    tabs->addTab(scroll, QString());
    // Returns the inner page and not the scroll area, since the controls belong on the page that
    // scrolls.
    return page;
}

}  // namespace

// A number outside the table, such as the -1 of a tab widget without a current page, gives the
// help of the first page.
int GeneralSettingsHelpContext(int tab) { return tab >= 0 && tab < kTabCount ? kTabHelp[tab] : kTabHelp[0]; }

// ---------------------------------------------------------------------------------------------
// Colour box

ColourBox::ColourBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    // The colour is shown as the widget's background, and a child widget paints none of its own
    // without this.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 22);
}

void ColourBox::setColourValue(int32_t value)
{
    // Keeps the number itself beside the colour made from it, so storing it later needs no
    // conversion back.
    m_value = value;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColourOf(value));
    setPalette(p);
}

void ColourBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The widget that took the press also gets the release, even when the pointer has left it. The
    // test of the position lets the user cancel a click by dragging off the box.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Controls

frmGeneralSettings::frmGeneralSettings(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmGeneralSettings"), true)
{
    sub_SystemDialogOpened(this);
    setProperty("tag", QStringLiteral("1019"));
    // Has to come before loadSettings, which fills these controls and relies on the handlers
    // connected at the end of createControls.
    createControls();
    // The three dialogs are replaceable functions, so the handlers can run without a real dialog
    // on the screen. The arguments change places here: title and start folder come in, start
    // folder and title go out.
    folderDialog = [this](const QString& title, const QString& start) { return fkt_FileGetFolder(start, title, this); };
    // Gives the chosen file, or an empty text when the dialog was cancelled; cmdChangeIcon_Click
    // treats an empty text as "do nothing".
    fileDialog = [this](const QString& title, const QString& filter) {
        ModalDialog<QFileDialog> dialog(this, title, QString(), FileDialogNameFilters(filter).join(QStringLiteral(";;")));
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().first();
    };
    // On false *picked is left as it was, so the caller may use it only after true.
    colourDialog = [this](const QString& title, int32_t preset, int32_t* picked) {
        ModalDialog<QColorDialog> dialog(ColourOf(preset), this);
        dialog->setWindowTitle(title);
        if (dialog.exec() != QDialog::Accepted || !dialog)
            return false;
        const QColor colour = dialog->selectedColor();
        if (!colour.isValid())
            return false;
        *picked = ValueOf(colour);
        return true;
    };
    // Comes last: it needs the finished controls and already runs their handlers.
    loadSettings();
}

frmGeneralSettings::~frmGeneralSettings()
{
    // A connection test under way ends within its time-outs; its answer goes nowhere.
    if (m_storeTest) {
        // First cuts the connection, so the finished handler cannot run on a window that is being
        // destroyed.
        m_storeTest->disconnect(this);
        // Blocks until the test is over, because destroying a QThread that still runs ends the
        // program.
        m_storeTest->wait();
        // Deleted here because the finished handler, which would otherwise do it, is no longer
        // connected.
        delete m_storeTest;
    }
}

// Builds the pages in index order, then the bottom buttons, and connects the handlers last. Almost
// all captions stay empty here and come from subGeneralSettingsLoadAllFormResStrings.
void frmGeneralSettings::createControls()
{
    SSTab1 = Make<QTabWidget>(this, "SSTab1");
    // QTabBar cannot spread its tabs over two rows, so it is hidden and the button strip below
    // does its work.
    SSTab1->tabBar()->hide();
    // The hidden row of tabs never takes the keyboard: the buttons that stand in for it do.
    SSTab1->setFocusPolicy(Qt::NoFocus);
    // The tab strip: ten tabs in two rows of five.
    auto* strip = Make<QWidget>(this, "SSTab1Strip");
    auto* stripLayout = new QGridLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(2);
    // A button group is exclusive by default, so checking one tab button releases the one before;
    // the id given to each button is its page number.
    auto* stripGroup = new QButtonGroup(strip);
    for (int i = 0; i < kTabCount; ++i) {
        auto* tab = new QToolButton(strip);
        tab->setObjectName(QStringLiteral("SSTab1Tab%1").arg(i));
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stripGroup->addButton(tab, i);
        stripLayout->addWidget(tab, i / kTabsPerRow, i % kTabsPerRow);
        m_tabButtons << tab;
    }
    // idClicked comes only from a user's click. The setChecked in the connection below therefore
    // does not switch the page again, and the two connections form no loop.
    connect(stripGroup, &QButtonGroup::idClicked, SSTab1, &QTabWidget::setCurrentIndex);
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        // Follows page changes made by code as well, such as the jump to a refused box. The test
        // covers the index -1 of an empty tab widget.
        if (index >= 0 && index < m_tabButtons.size())
            m_tabButtons[index]->setChecked(true);
    });

    QVBoxLayout* page = nullptr;

    // ---- Tab 0: interfaces
    QWidget* tab = MakePage(SSTab1, 0, &page);
    fraInterface = Make<QGroupBox>(tab, "fraInterface");
    labPcPort = MakeLabel(fraInterface, "labPcPort");
    cboPcPort = Make<QComboBox>(fraInterface, "cboPcPort");
    // Hidden twin of the port list: at each position it holds the port number that belongs to the
    // visible text. Both are filled together and must stay equally long.
    cboPcPortTemp = Make<QComboBox>(fraInterface, "cboPcPortTemp");
    labBaudrate = MakeLabel(fraInterface, "labBaudrate");
    cboBaudrate = Make<QComboBox>(fraInterface, "cboBaudrate");
    txtTcpPort = Make<QLineEdit>(fraInterface, "txtTcpPort");
    labBlockcheck = MakeLabel(fraInterface, "labBlockcheck");
    cboBlockcheck = Make<QComboBox>(fraInterface, "cboBlockcheck");
    labDataformat = MakeLabel(fraInterface, "labDataformat");
    cboDataFormat = Make<QComboBox>(fraInterface, "cboDataFormat");
    cboNetworkAdapters = Make<QComboBox>(fraInterface, "cboNetworkAdapters");
    // Hidden twin of the adapter list with the MAC address at the same position; the address is
    // what gets stored.
    cboNetworkAdaptersMacAddress = Make<QComboBox>(fraInterface, "cboNetworkAdaptersMacAddress");
    chkUseWindowsWinsock = Make<QCheckBox>(fraInterface, "chkUseWindowsWinsock");
    labBlockcheckInfo = MakeLabel(fraInterface, "labBlockcheckInfo", true);
    QPalette red = labBlockcheckInfo->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    labBlockcheckInfo->setPalette(red);
    sliTimeout = Make<QSlider>(fraInterface, "sliTimeout");
    sliTimeout->setOrientation(Qt::Horizontal);
    // Tenths of the time-out factor, so the slider covers 0.1 to 10.0.
    sliTimeout->setRange(1, 100);
    labTimeout = MakeLabel(fraInterface, "labTimeout");
    chkComprimizedCurve = Make<QCheckBox>(fraInterface, "chkComprimizedCurve");
    // Hidden for good, but not without use: the two lists carry the stored values, and the slider
    // still passes the time-out factor through load and OK.
    for (QWidget* hidden : std::initializer_list<QWidget*>{cboPcPortTemp, cboNetworkAdaptersMacAddress, sliTimeout,
                                                            labTimeout, chkComprimizedCurve})
        hidden->hide();
    cboDataFormat->setMinimumContentsLength(36);
    cboNetworkAdapters->setMinimumContentsLength(36);
    // Without this the list would ask for the width of its longest entry, and one long adapter
    // line would widen the whole window.
    cboNetworkAdapters->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // An adapter's line (its name, MAC and address) may be longer than the row; its tool tip shows it whole.
    cboNetworkAdapters->setProperty(kElidesOnPurposeProperty, true);
    auto* interfaceGrid = new QGridLayout(fraInterface);
    interfaceGrid->addWidget(labPcPort, 0, 0);
    interfaceGrid->addWidget(cboPcPort, 0, 1);
    interfaceGrid->addWidget(labBaudrate, 1, 0);
    interfaceGrid->addWidget(cboBaudrate, 1, 1);
    // Shares its cell with cboBaudrate; subGeneralSettingsInterfaceCheck shows one of the two,
    // depending on the chosen port.
    interfaceGrid->addWidget(txtTcpPort, 1, 1);
    interfaceGrid->addWidget(labBlockcheck, 2, 0);
    interfaceGrid->addWidget(cboBlockcheck, 2, 1);
    interfaceGrid->addWidget(labDataformat, 3, 0);
    interfaceGrid->addWidget(cboDataFormat, 3, 1);
    // Shares its cell with cboDataFormat in the same way: a data format for a serial port, an
    // adapter for the network.
    interfaceGrid->addWidget(cboNetworkAdapters, 3, 1);
    interfaceGrid->addWidget(chkUseWindowsWinsock, 4, 0, 1, 2);
    interfaceGrid->addWidget(labBlockcheckInfo, 5, 0, 1, 2);
    interfaceGrid->setColumnStretch(1, 1);

    fraSpsInterface = Make<QGroupBox>(tab, "fraSpsInterface");
    labSpsPcPort = MakeLabel(fraSpsInterface, "labSpsPcPort");
    cboSpsPcPort = Make<QComboBox>(fraSpsInterface, "cboSpsPcPort");
    // Twin of the PLC port list with the port numbers, as for the instrument above.
    cboSpsPcPortTemp = Make<QComboBox>(fraSpsInterface, "cboSpsPcPortTemp");
    labSpsBaudrate = MakeLabel(fraSpsInterface, "labSpsBaudrate");
    cboSpsBaudrate = Make<QComboBox>(fraSpsInterface, "cboSpsBaudrate");
    txtSpsTcpPort = Make<QLineEdit>(fraSpsInterface, "txtSpsTcpPort");
    chkSpontaneousMsg = Make<QCheckBox>(fraSpsInterface, "chkSpontaneousMsg");
    labSpsDataformat = MakeLabel(fraSpsInterface, "labSpsDataformat");
    cboSpsPcPortTemp->hide();
    labSpsDataformat->hide();
    auto* spsGrid = new QGridLayout(fraSpsInterface);
    spsGrid->addWidget(labSpsPcPort, 0, 0);
    spsGrid->addWidget(cboSpsPcPort, 0, 1);
    spsGrid->addWidget(labSpsBaudrate, 1, 0);
    spsGrid->addWidget(cboSpsBaudrate, 1, 1);
    // Again two controls in one cell; here cboSpsPcPort_Click decides which one shows.
    spsGrid->addWidget(txtSpsTcpPort, 1, 1);
    spsGrid->addWidget(chkSpontaneousMsg, 2, 0, 1, 2);
    spsGrid->setColumnStretch(1, 1);
    labTextStandard = MakeLabel(tab, "labTextStandard");
    page->addWidget(fraInterface);
    page->addWidget(fraSpsInterface);
    page->addStretch();
    page->addWidget(labTextStandard);

    // ---- Tab 1: international
    tab = MakePage(SSTab1, 1, &page);
    fraLanguage = Make<QGroupBox>(tab, "fraLanguage");
    labLanguageProgram = MakeLabel(fraLanguage, "labLanguageProgram");
    cboLanguageProgram = Make<QComboBox>(fraLanguage, "cboLanguageProgram");
    labLanguageHelp = MakeLabel(fraLanguage, "labLanguageHelp");
    cboLanguageHelp = Make<QComboBox>(fraLanguage, "cboLanguageHelp");
    labLanguageSystem = MakeLabel(fraLanguage, "labLanguageSystem");
    txtLanguageSystemId = Make<QLineEdit>(fraLanguage, "txtLanguageSystemId");
    txtLanguageSystem = Make<QLineEdit>(fraLanguage, "txtLanguageSystem");
    // Both boxes only report the system's country and are not read back on OK.
    txtLanguageSystemId->setReadOnly(true);
    txtLanguageSystem->setReadOnly(true);
    txtLanguageSystemId->setMaximumWidth(70);
    auto* languageGrid = new QGridLayout(fraLanguage);
    languageGrid->addWidget(labLanguageProgram, 0, 0);
    languageGrid->addWidget(cboLanguageProgram, 0, 1, 1, 2);
    languageGrid->addWidget(labLanguageHelp, 1, 0);
    languageGrid->addWidget(cboLanguageHelp, 1, 1, 1, 2);
    languageGrid->addWidget(labLanguageSystem, 2, 0);
    languageGrid->addWidget(txtLanguageSystemId, 2, 1);
    languageGrid->addWidget(txtLanguageSystem, 2, 2);
    languageGrid->setColumnStretch(2, 1);
    fraDecimals = Make<QGroupBox>(tab, "fraDecimals");
    labDecimalPos = MakeLabel(fraDecimals, "labDecimalPos");
    cboDecimalPos = Make<QComboBox>(fraDecimals, "cboDecimalPos");
    labDecimalSep = MakeLabel(fraDecimals, "labDecimalSep");
    txtDecimalSep = Make<QLineEdit>(fraDecimals, "txtDecimalSep");
    txtDecimalSep->setReadOnly(true);
    auto* decimalsGrid = new QGridLayout(fraDecimals);
    decimalsGrid->addWidget(labDecimalPos, 0, 0);
    decimalsGrid->addWidget(cboDecimalPos, 0, 1);
    decimalsGrid->addWidget(labDecimalSep, 1, 0);
    decimalsGrid->addWidget(txtDecimalSep, 1, 1);
    decimalsGrid->setColumnStretch(1, 1);
    page->addWidget(fraLanguage);
    page->addWidget(fraDecimals);
    page->addStretch();

    // ---- Tab 2: security
    tab = MakePage(SSTab1, 2, &page);
    fraUserInformation = Make<QGroupBox>(tab, "fraUserInformation");
    labUserName = MakeLabel(fraUserInformation, "labUserName");
    txtRegUsername = Make<QLineEdit>(fraUserInformation, "txtRegUsername");
    labCompany = MakeLabel(fraUserInformation, "labCompany");
    txtRegCompany = Make<QLineEdit>(fraUserInformation, "txtRegCompany");
    labPassword = MakeLabel(fraUserInformation, "labPassword");
    txtRegPassword = Make<QLineEdit>(fraUserInformation, "txtRegPassword");
    // Limits typing as well as pasting, so OK needs no check of the length.
    txtRegUsername->setMaxLength(kUserTextLength);
    txtRegCompany->setMaxLength(kUserTextLength);
    txtRegPassword->setEchoMode(QLineEdit::Password);
    auto* userGrid = new QGridLayout(fraUserInformation);
    userGrid->addWidget(labUserName, 0, 0);
    userGrid->addWidget(txtRegUsername, 0, 1);
    userGrid->addWidget(labCompany, 1, 0);
    userGrid->addWidget(txtRegCompany, 1, 1);
    userGrid->addWidget(labPassword, 2, 0);
    userGrid->addWidget(txtRegPassword, 2, 1);
    userGrid->setColumnStretch(1, 1);
    fraSecurity = Make<QGroupBox>(tab, "fraSecurity");
    sliRegUserlevel = Make<QSlider>(fraSecurity, "sliRegUserlevel");
    sliRegUserlevel->setOrientation(Qt::Vertical);
    // A switch with two places, shown as a slider; the stored level is 0 or 1.
    sliRegUserlevel->setRange(0, 1);
    sliRegUserlevel->setPageStep(1);
    // A vertical slider has its lowest value at the bottom. Inverted, 0 stands at the top beside
    // labHighSecurity and 1 at the bottom beside labLowSecurity.
    sliRegUserlevel->setInvertedAppearance(true);
    sliRegUserlevel->setTickPosition(QSlider::TicksRight);
    sliRegUserlevel->setFixedHeight(60);
    labHighSecurity = MakeLabel(fraSecurity, "labHighSecurity");
    labLowSecurity = MakeLabel(fraSecurity, "labLowSecurity");
    auto* securityGrid = new QGridLayout(fraSecurity);
    securityGrid->addWidget(sliRegUserlevel, 0, 0, 2, 1);
    securityGrid->addWidget(labHighSecurity, 0, 1, Qt::AlignTop);
    securityGrid->addWidget(labLowSecurity, 1, 1, Qt::AlignBottom);
    securityGrid->setColumnStretch(1, 1);
    cmdChange = MakeButton(tab, "cmdChange");
    auto* changeRow = new QHBoxLayout;
    changeRow->addStretch();
    changeRow->addWidget(cmdChange);
    page->addWidget(fraUserInformation);
    page->addWidget(fraSecurity);
    page->addLayout(changeRow);
    page->addStretch();

    // ---- Tab 3: data storage
    tab = MakePage(SSTab1, 3, &page);
    fraDeviceSettings = Make<QGroupBox>(tab, "fraDeviceSettings");
    auto* foldersGrid = new QGridLayout(fraDeviceSettings);
    // Addresses of the member pointers, in the order of kFolderRows, so that the loop below can
    // create each row's controls and store them in the members.
    QLabel** rowLabels[] = {&labDeviceSettings, &labProtocols, &labMeasdata, &labGraphic, &labStatistics, &labPlugins};
    QLineEdit** rowBoxes[] = {&txtDeviceSettingsPath, &txtProtocolPath, &txtMeasdataPath, &txtGraphicPath,
                              &txtStatisticsPath, &txtPluginPath};
    QPushButton** rowChange[] = {&cmdChangeParameterSettingsPath, &cmdChangeProtocolPath, &cmdChangeMeasdataPath,
                                 &cmdChangeGraphicPath, &cmdChangeStatisticsPath, &cmdChangePluginPath};
    QPushButton** rowShow[] = {&cmdShowParameterSettingsPath, &cmdShowProtocolPath, &cmdShowMeasdataPath,
                               &cmdShowGraphicPath, &cmdShowStatisticsPath, &cmdShowPluginPath};
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // The two small buttons of a row are as wide as the folder picture needs, so that the path box
    // takes the rest of the row; a path longer than its box scrolls, and its tool tip shows it whole.
    auto pathBox = [](QLineEdit* box) {
        box->setProperty(kElidesOnPurposeProperty, true);
        connect(box, &QLineEdit::textChanged, box, &QLineEdit::setToolTip);
    };
    for (int r = 0; r < kFolderRowCount; ++r) {
        // Every folder takes two grid rows, 2r for the caption and 2r + 1 for the box and its
        // buttons: folder 2 uses the rows 4 and 5.
        const FolderRowDef& def = kFolderRows[r];
        *rowLabels[r] = MakeLabel(fraDeviceSettings, def.label);
        *rowBoxes[r] = Make<QLineEdit>(fraDeviceSettings, def.box);
        pathBox(*rowBoxes[r]);
        *rowChange[r] = MakeButton(fraDeviceSettings, def.change);
        (*rowChange[r])->setText(QStringLiteral("..."));
        *rowShow[r] = MakeButton(fraDeviceSettings, def.show);
        (*rowShow[r])->setIcon(folderIcon);
        (*rowChange[r])->setFixedWidth(FolderButtonWidth(*rowChange[r], *rowShow[r]));
        (*rowShow[r])->setFixedWidth((*rowChange[r])->width());
        foldersGrid->addWidget(*rowLabels[r], 2 * r, 0, 1, 3);
        foldersGrid->addWidget(*rowBoxes[r], 2 * r + 1, 0);
        foldersGrid->addWidget(*rowChange[r], 2 * r + 1, 1);
        foldersGrid->addWidget(*rowShow[r], 2 * r + 1, 2);
        // The row number is captured by value, since r has moved on by the time the button is
        // clicked.
        connect(*rowChange[r], &QPushButton::clicked, this, [this, r] { changeFolder(r); });
        // A copy of the pointer is captured because rowBoxes is local to this method and gone when
        // the click comes.
        QLineEdit* box = *rowBoxes[r];
        connect(*rowShow[r], &QPushButton::clicked, this, [this, box] { showFolder(box); });
    }
    labProgramSettings = MakeLabel(fraDeviceSettings, "labProgramSettings");
    txtSettingsPath = Make<QLineEdit>(fraDeviceSettings, "txtSettingsPath");
    txtSettingsPath->setReadOnly(true);
    pathBox(txtSettingsPath);
    cmdShowDir = MakeButton(fraDeviceSettings, "cmdShowDir");
    cmdShowDir->setIcon(folderIcon);
    cmdShowDir->setFixedWidth(cmdShowParameterSettingsPath->width());
    // Continues below the six folders in the rows 12 and 13. This folder cannot be changed here,
    // so column 1 stays empty.
    foldersGrid->addWidget(labProgramSettings, 2 * kFolderRowCount, 0, 1, 3);
    foldersGrid->addWidget(txtSettingsPath, 2 * kFolderRowCount + 1, 0);
    foldersGrid->addWidget(cmdShowDir, 2 * kFolderRowCount + 1, 2);
    foldersGrid->setColumnStretch(0, 1);
    connect(cmdShowDir, &QPushButton::clicked, this, [this] { showFolder(txtSettingsPath); });
    page->addWidget(fraDeviceSettings);
    // The results store: the server's fields count only with the server engine.
    fraResultStore = Make<QGroupBox>(tab, "fraResultStore");
    labResultStoreEngine = MakeLabel(fraResultStore, "labResultStoreEngine");
    cboResultStoreEngine = Make<QComboBox>(fraResultStore, "cboResultStoreEngine");
    labResultStoreLine = MakeLabel(fraResultStore, "labResultStoreLine");
    txtResultStoreLine = Make<QLineEdit>(fraResultStore, "txtResultStoreLine");
    labResultStoreHost = MakeLabel(fraResultStore, "labResultStoreHost");
    txtResultStoreHost = Make<QLineEdit>(fraResultStore, "txtResultStoreHost");
    labResultStorePort = MakeLabel(fraResultStore, "labResultStorePort");
    txtResultStorePort = Make<QLineEdit>(fraResultStore, "txtResultStorePort");
    labResultStoreDatabase = MakeLabel(fraResultStore, "labResultStoreDatabase");
    txtResultStoreDatabase = Make<QLineEdit>(fraResultStore, "txtResultStoreDatabase");
    labResultStoreUser = MakeLabel(fraResultStore, "labResultStoreUser");
    txtResultStoreUser = Make<QLineEdit>(fraResultStore, "txtResultStoreUser");
    labResultStoreSslMode = MakeLabel(fraResultStore, "labResultStoreSslMode");
    cboResultStoreSslMode = Make<QComboBox>(fraResultStore, "cboResultStoreSslMode");
    labResultStoreKeepMonths = MakeLabel(fraResultStore, "labResultStoreKeepMonths");
    spnResultStoreKeepMonths = Make<QSpinBox>(fraResultStore, "spnResultStoreKeepMonths");
    // The settings file's range: a box that takes no other value.
    spnResultStoreKeepMonths->setRange(0, 1200);
    labResultStorePassword = MakeLabel(fraResultStore, "labResultStorePassword", true);
    cmdResultStoreTest = MakeButton(fraResultStore, "cmdResultStoreTest");
    labResultStoreCheck = MakeLabel(fraResultStore, "labResultStoreCheck", true);
    // Lets the user mark and copy the answer, for instance to pass an error text on.
    labResultStoreCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labResultStoreLines = MakeLabel(fraResultStore, "labResultStoreLines", true);
    grdResultStoreLines = Make<QTableWidget>(fraResultStore, "grdResultStoreLines");
    // Column 0 holds the line's name and column 1 its folder; checkStoreLines and
    // resultStoreSettings read them by these numbers.
    grdResultStoreLines->setColumnCount(2);
    grdResultStoreLines->verticalHeader()->hide();
    grdResultStoreLines->horizontalHeader()->setStretchLastSection(true);
    grdResultStoreLines->setMinimumHeight(4 * grdResultStoreLines->fontMetrics().height());
    // Tab leaves the list for the next control; the arrow keys move between its cells.
    grdResultStoreLines->setTabKeyNavigation(false);
    txtResultStorePort->setMaximumWidth(80);
    // Names and folders longer than their boxes scroll; the tool tip shows them whole.
    for (QLineEdit* box : {txtResultStoreHost, txtResultStoreDatabase, txtResultStoreUser, txtResultStoreLine})
        pathBox(box);
    // The entries are the mode names themselves, and loading and storing go by the text, so the
    // order of the list does not matter.
    for (const QString& mode : ResultStoreSslModes())
        cboResultStoreSslMode->addItem(mode);
    // Names take whole rows: a server's name, a database, a user or a line may be long.
    auto* storeGrid = new QGridLayout(fraResultStore);
    int row = 0;
    // Captures the row counter by reference and advances it. The rows laid out by hand between the
    // calls have to advance it themselves, or two rows would share a place.
    const auto wholeRow = [&](QWidget* label, QWidget* field) {
        storeGrid->addWidget(label, row, 0);
        storeGrid->addWidget(field, row, 1, 1, 3);
        ++row;
    };
    wholeRow(labResultStoreEngine, cboResultStoreEngine);
    wholeRow(labResultStoreLine, txtResultStoreLine);
    storeGrid->addWidget(labResultStoreKeepMonths, row, 0);
    storeGrid->addWidget(spnResultStoreKeepMonths, row, 1, Qt::AlignLeft);
    ++row;
    wholeRow(labResultStoreHost, txtResultStoreHost);
    // Port and TLS mode are short and share one row, which is why the grid has four columns.
    storeGrid->addWidget(labResultStorePort, row, 0);
    storeGrid->addWidget(txtResultStorePort, row, 1);
    storeGrid->addWidget(labResultStoreSslMode, row, 2);
    storeGrid->addWidget(cboResultStoreSslMode, row, 3);
    ++row;
    wholeRow(labResultStoreDatabase, txtResultStoreDatabase);
    wholeRow(labResultStoreUser, txtResultStoreUser);
    storeGrid->addWidget(labResultStorePassword, row, 0, 1, 3);
    storeGrid->addWidget(cmdResultStoreTest, row, 3, Qt::AlignRight | Qt::AlignTop);
    ++row;
    // The connection test's answer takes as many lines as its words need: it stands in a box of five
    // lines of its own, which scrolls a longer one, so that it never runs under the label that follows
    // and never makes the window taller.
    auto* checkBox = Make<QScrollArea>(fraResultStore, "scrResultStoreCheck");
    checkBox->setFrameShape(QFrame::NoFrame);
    checkBox->setWidgetResizable(true);
    checkBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checkBox->setWidget(labResultStoreCheck);
    labResultStoreCheck->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Counts the frame as well, so that five whole lines stay visible.
    checkBox->setFixedHeight(5 * labResultStoreCheck->fontMetrics().lineSpacing() + 2 * checkBox->frameWidth());
    storeGrid->addWidget(checkBox, row++, 0, 1, 4);
    storeGrid->addWidget(labResultStoreLines, row++, 0, 1, 4);
    storeGrid->addWidget(grdResultStoreLines, row++, 0, 1, 4);
    storeGrid->setColumnStretch(1, 1);
    page->addWidget(fraResultStore);
    page->addStretch();

    // ---- Tab 4: backup
    tab = MakePage(SSTab1, 4, &page);
    fraDownload = Make<QGroupBox>(tab, "fraDownload");
    chkSaveUnnamedPrograms = Make<QCheckBox>(fraDownload, "chkSaveUnnamedPrograms");
    (new QVBoxLayout(fraDownload))->addWidget(chkSaveUnnamedPrograms);
    fraUploadBackupfile = Make<QGroupBox>(tab, "fraUploadBackupfile");
    labUploadReset = MakeLabel(fraUploadBackupfile, "labUploadReset");
    labUploadFile = MakeLabel(fraUploadBackupfile, "labUploadFile");
    labUploadDoNothing = MakeLabel(fraUploadBackupfile, "labUploadDoNothing");
    labStatistic = MakeLabel(fraUploadBackupfile, "labStatistic");
    labTrend = MakeLabel(fraUploadBackupfile, "labTrend");
    optUploadStatisticReset = Make<QRadioButton>(fraUploadBackupfile, "optUploadStatisticReset");
    optUploadStatisticFile = Make<QRadioButton>(fraUploadBackupfile, "optUploadStatisticFile");
    optUploadStatisticDoNothing = Make<QRadioButton>(fraUploadBackupfile, "optUploadStatisticDoNothing");
    optUploadTrendReset = Make<QRadioButton>(fraUploadBackupfile, "optUploadTrendReset");
    optUploadTrendFile = Make<QRadioButton>(fraUploadBackupfile, "optUploadTrendFile");
    labInfoBackup = MakeLabel(fraUploadBackupfile, "labInfoBackup", true);
    // Radio buttons with one parent exclude each other. The two groups separate the statistics row
    // from the trend row, and their ids are the numbers stored in the settings: 0 reset, 1 from
    // the file, 2 do nothing.
    m_statisticGroup = new QButtonGroup(this);
    m_statisticGroup->addButton(optUploadStatisticReset, 0);
    m_statisticGroup->addButton(optUploadStatisticFile, 1);
    m_statisticGroup->addButton(optUploadStatisticDoNothing, 2);
    // The trend has only the two choices 0 and 1.
    m_trendGroup = new QButtonGroup(this);
    m_trendGroup->addButton(optUploadTrendReset, 0);
    m_trendGroup->addButton(optUploadTrendFile, 1);
    // Gives both rows a choice before loading, which keeps it when the stored value is none of the
    // known ones.
    optUploadStatisticReset->setChecked(true);
    optUploadTrendReset->setChecked(true);
    auto* uploadGrid = new QGridLayout(fraUploadBackupfile);
    uploadGrid->addWidget(labUploadReset, 0, 1, Qt::AlignHCenter);
    uploadGrid->addWidget(labUploadFile, 0, 2, Qt::AlignHCenter);
    uploadGrid->addWidget(labUploadDoNothing, 0, 3, Qt::AlignHCenter);
    uploadGrid->addWidget(labStatistic, 1, 0);
    uploadGrid->addWidget(optUploadStatisticReset, 1, 1, Qt::AlignHCenter);
    uploadGrid->addWidget(optUploadStatisticFile, 1, 2, Qt::AlignHCenter);
    uploadGrid->addWidget(optUploadStatisticDoNothing, 1, 3, Qt::AlignHCenter);
    uploadGrid->addWidget(labTrend, 2, 0);
    uploadGrid->addWidget(optUploadTrendReset, 2, 1, Qt::AlignHCenter);
    uploadGrid->addWidget(optUploadTrendFile, 2, 2, Qt::AlignHCenter);
    uploadGrid->addWidget(labInfoBackup, 3, 0, 1, 4);
    labTextStandard1 = MakeLabel(tab, "labTextStandard1");
    page->addWidget(fraDownload);
    page->addWidget(fraUploadBackupfile);
    page->addStretch();
    page->addWidget(labTextStandard1);

    // ---- Tab 5: actions
    tab = MakePage(SSTab1, 5, &page);
    lvwPlugins = Make<QTreeWidget>(tab, "lvwPlugins");
    lvwPlugins->setRootIsDecorated(false);
    lvwPlugins->setColumnCount(kActionColumns);
    // Without mouse tracking itemEntered comes only while a button is pressed, and the row tips
    // would not appear on hovering.
    lvwPlugins->setMouseTracking(true);
    lvwPlugins->setSelectionMode(QAbstractItemView::SingleSelection);
    // The hidden columns keep the raw values behind the shown texts; cmdOk_Click and the
    // properties window read the numbers from there and not from the translated words.
    for (int c : {kActionColSelection, kActionColProtocol, kActionColPlugin})
        lvwPlugins->setColumnHidden(c, true);
    // Each column as wide as its heading and its entries, the plug-in's path the rest of the row.
    lvwPlugins->header()->setStretchLastSection(true);
    // Hung on the model's signals because frmPluginProperties works on this list directly. Whoever
    // adds or changes a row, the columns are fitted again.
    auto fitColumns = [this] { sub_ToolsListViewAutoSizeAll(lvwPlugins, kListViewAutoSizeUseHeader); };
    connect(lvwPlugins->model(), &QAbstractItemModel::rowsInserted, this, fitColumns);
    connect(lvwPlugins->model(), &QAbstractItemModel::dataChanged, this, fitColumns);
    connect(lvwPlugins->model(), &QAbstractItemModel::headerDataChanged, this, fitColumns);
    cmdPluginNew = MakeButton(tab, "cmdPluginNew");
    cmdPluginRemove = MakeButton(tab, "cmdPluginRemove");
    cmdPluginProperties = MakeButton(tab, "cmdPluginProperties");
    auto* pluginButtons = new QHBoxLayout;
    pluginButtons->addStretch();
    pluginButtons->addWidget(cmdPluginNew);
    pluginButtons->addWidget(cmdPluginRemove);
    pluginButtons->addWidget(cmdPluginProperties);
    page->addWidget(lvwPlugins, 1);
    page->addLayout(pluginButtons);

    // ---- Tab 6: printing
    tab = MakePage(SSTab1, 6, &page);
    fraProtocolIcon = Make<QGroupBox>(tab, "fraProtocolIcon");
    imgProtocolIcon = MakeLabel(fraProtocolIcon, "imgProtocolIcon");
    // The picture is stretched to the fixed 160 by 80 pixels, whatever its own proportions are.
    imgProtocolIcon->setScaledContents(true);
    imgProtocolIcon->setFixedSize(160, 80);
    imgProtocolIcon->setFrameShape(QFrame::Panel);
    imgProtocolIcon->setFrameShadow(QFrame::Sunken);
    cmdChangeIcon = MakeButton(fraProtocolIcon, "cmdChangeIcon");
    cmdDeleteIcon = MakeButton(fraProtocolIcon, "cmdDeleteIcon");
    auto* iconButtons = new QVBoxLayout;
    iconButtons->addWidget(cmdChangeIcon);
    iconButtons->addWidget(cmdDeleteIcon);
    iconButtons->addStretch();
    auto* iconRow = new QHBoxLayout(fraProtocolIcon);
    iconRow->addWidget(imgProtocolIcon);
    iconRow->addStretch();
    iconRow->addLayout(iconButtons);
    fraPrinter = Make<QGroupBox>(tab, "fraPrinter");
    labPrinter = MakeLabel(fraPrinter, "labPrinter");
    cboPrinter = Make<QComboBox>(fraPrinter, "cboPrinter");
    auto* printerGrid = new QGridLayout(fraPrinter);
    printerGrid->addWidget(labPrinter, 0, 0);
    printerGrid->addWidget(cboPrinter, 0, 1);
    printerGrid->setColumnStretch(1, 1);
    fraFootnoteText = Make<QGroupBox>(tab, "fraFootnoteText");
    txtFootnoteText = Make<QLineEdit>(fraFootnoteText, "txtFootnoteText");
    txtFootnoteText->setMaxLength(255);
    (new QVBoxLayout(fraFootnoteText))->addWidget(txtFootnoteText);
    page->addWidget(fraProtocolIcon);
    page->addWidget(fraPrinter);
    page->addWidget(fraFootnoteText);
    page->addStretch();

    // ---- Tab 7: presentation
    tab = MakePage(SSTab1, 7, &page);
    fraMessages = Make<QGroupBox>(tab, "fraMessages");
    chkCommunicationCountMessage = Make<QCheckBox>(fraMessages, "chkCommunicationCountMessage");
    chkSettingsChangedMessage = Make<QCheckBox>(fraMessages, "chkSettingsChangedMessage");
    auto* messages = new QVBoxLayout(fraMessages);
    messages->addWidget(chkCommunicationCountMessage);
    messages->addWidget(chkSettingsChangedMessage);
    labCurveStyle = Make<QGroupBox>(tab, "labCurveStyle");
    labKurvenSchar = MakeLabel(labCurveStyle, "labKurvenSchar");
    txtKurvenScharEinmessen = Make<QLineEdit>(labCurveStyle, "txtKurvenScharEinmessen");
    labLineWidth = MakeLabel(labCurveStyle, "labLineWidth");
    cboLineWidth = Make<QComboBox>(labCurveStyle, "cboLineWidth");
    labPlotStyle = MakeLabel(labCurveStyle, "labPlotStyle");
    cboPlotStyle = Make<QComboBox>(labCurveStyle, "cboPlotStyle");
    chkFillEnvelopeBase = Make<QCheckBox>(labCurveStyle, "chkFillEnvelopeBase");
    txtKurvenScharEinmessen->setMaximumWidth(80);
    auto* curveGrid = new QGridLayout(labCurveStyle);
    curveGrid->addWidget(labKurvenSchar, 0, 0);
    curveGrid->addWidget(txtKurvenScharEinmessen, 0, 1);
    curveGrid->addWidget(labLineWidth, 1, 0);
    curveGrid->addWidget(cboLineWidth, 1, 1);
    curveGrid->addWidget(labPlotStyle, 2, 0);
    curveGrid->addWidget(cboPlotStyle, 2, 1);
    curveGrid->addWidget(chkFillEnvelopeBase, 3, 0, 1, 3);
    curveGrid->setColumnStretch(2, 1);
    cmdStandardPresentation = MakeButton(tab, "cmdStandardPresentation");
    auto* presentationRow = new QHBoxLayout;
    presentationRow->addStretch();
    presentationRow->addWidget(cmdStandardPresentation);
    page->addWidget(fraMessages);
    page->addWidget(labCurveStyle);
    page->addStretch();
    page->addLayout(presentationRow);

    // ---- Tab 8: colours
    tab = MakePage(SSTab1, 8, &page);
    fraColors = Make<QGroupBox>(tab, "fraColors");
    auto* coloursGrid = new QGridLayout(fraColors);
    // One table describes names, texts, standard values and visibility of all colours; its index
    // is also the one used for the boxes, the labels and the stored fields.
    const std::vector<ColourSetting>& colours = GeneralSettingsColours();
    int shown = 0;
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
        auto* box = new ColourBox(fraColors);
        box->setObjectName(QLatin1String(colours[static_cast<size_t>(i)].boxName));
        QLabel* label = MakeLabel(fraColors, colours[static_cast<size_t>(i)].labelName);
        // Appended for hidden entries too. Leaving one out would shift the index of all colours
        // after it against the table.
        colourBoxes << box;
        colourLabels << label;
        // The index is captured by value and tells the shared handler which colour was clicked.
        connect(box, &ColourBox::clicked, this, [this, i] { colourBox_Click(i); });
        // Hidden entries take no place in the grid, since shown does not advance for them.
        if (colours[static_cast<size_t>(i)].hidden) {
            box->hide();
            label->hide();
            continue;
        }
        // Fills six rows downwards, then starts the next pair of columns: with seven colours
        // placed already, the next goes to row 7 % 6 = 1 and column (7 / 6) * 2 = 2.
        const int row = shown % 6;
        const int column = (shown / 6) * 2;
        coloursGrid->addWidget(box, row, column);
        coloursGrid->addWidget(label, row, column + 1);
        ++shown;
    }
    coloursGrid->setColumnStretch(1, 1);
    coloursGrid->setColumnStretch(3, 1);
    cmdStandardColors = MakeButton(tab, "cmdStandardColors");
    auto* coloursRow = new QHBoxLayout;
    coloursRow->addStretch();
    coloursRow->addWidget(cmdStandardColors);
    page->addWidget(fraColors);
    page->addStretch();
    page->addLayout(coloursRow);

    // ---- Tab 9: measurement mode
    tab = MakePage(SSTab1, 9, &page);
    fraMeasmode = Make<QGroupBox>(tab, "fraMeasmode");
    labMaxCurvesMeas = MakeLabel(fraMeasmode, "labMaxCurvesMeas");
    txtKurvenScharMessbetrieb = Make<QLineEdit>(fraMeasmode, "txtKurvenScharMessbetrieb");
    labFormatierung = MakeLabel(fraMeasmode, "labFormatierung");
    cboFormatierungTeileSN = Make<QComboBox>(fraMeasmode, "cboFormatierungTeileSN");
    chkManuellSkalieren = Make<QCheckBox>(fraMeasmode, "chkManuellSkalieren");
    txtKurvenScharMessbetrieb->setMaximumWidth(80);
    auto* measGrid = new QGridLayout(fraMeasmode);
    measGrid->addWidget(labMaxCurvesMeas, 0, 0);
    measGrid->addWidget(txtKurvenScharMessbetrieb, 0, 1);
    measGrid->addWidget(labFormatierung, 1, 0);
    measGrid->addWidget(cboFormatierungTeileSN, 1, 1);
    measGrid->addWidget(chkManuellSkalieren, 2, 0, 1, 3);
    measGrid->setColumnStretch(2, 1);
    fraMeasmodeDrive = Make<QGroupBox>(tab, "fraMeasmodeDrive");
    chkCheckDir = Make<QCheckBox>(fraMeasmodeDrive, "chkCheckDir");
    txtDirWarningSize = Make<QLineEdit>(fraMeasmodeDrive, "txtDirWarningSize");
    labDirWarningSize = MakeLabel(fraMeasmodeDrive, "labDirWarningSize");
    txtDirQuitSize = Make<QLineEdit>(fraMeasmodeDrive, "txtDirQuitSize");
    labDirQuitSize = MakeLabel(fraMeasmodeDrive, "labDirQuitSize");
    txtDirWarningSize->setMaximumWidth(80);
    txtDirQuitSize->setMaximumWidth(80);
    auto* driveGrid = new QGridLayout(fraMeasmodeDrive);
    driveGrid->addWidget(chkCheckDir, 0, 0, 1, 3);
    driveGrid->addWidget(txtDirWarningSize, 1, 0);
    driveGrid->addWidget(labDirWarningSize, 1, 1);
    driveGrid->addWidget(txtDirQuitSize, 2, 0);
    driveGrid->addWidget(labDirQuitSize, 2, 1);
    driveGrid->setColumnStretch(2, 1);
    fraMeasmodeAutostart = Make<QGroupBox>(tab, "fraMeasmodeAutostart");
    cmdCreateMeasmodeAutostart = MakeButton(fraMeasmodeAutostart, "cmdCreateMeasmodeAutostart");
    txtAutostartDelay = Make<QLineEdit>(fraMeasmodeAutostart, "txtAutostartDelay");
    labAutostartDelayUnit = MakeLabel(fraMeasmodeAutostart, "labAutostartDelayUnit");
    labMeasmodeAutostartDelay = MakeLabel(fraMeasmodeAutostart, "labMeasmodeAutostartDelay");
    txtAutostartDelay->setMaximumWidth(80);
    auto* autostartGrid = new QGridLayout(fraMeasmodeAutostart);
    autostartGrid->addWidget(cmdCreateMeasmodeAutostart, 0, 0, 1, 4);
    autostartGrid->addWidget(txtAutostartDelay, 1, 0);
    autostartGrid->addWidget(labAutostartDelayUnit, 1, 1);
    autostartGrid->addWidget(labMeasmodeAutostartDelay, 1, 2);
    autostartGrid->setColumnStretch(3, 1);
    page->addWidget(fraMeasmode);
    page->addWidget(fraMeasmodeDrive);
    page->addWidget(fraMeasmodeAutostart);
    page->addStretch();

    // ---- Buttons below the tabs
    cmdOk = MakeButton(this, "cmdOk");
    // Enter anywhere in the window presses OK unless the focused control uses the key itself.
    cmdOk->setDefault(true);
    cmdCancel = MakeButton(this, "cmdCancel");
    cmdHelp = MakeButton(this, "cmdHelp");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addWidget(SSTab1, 1);
    layout->addLayout(buttons);

    // ---- Events
    auto onList = [this](QComboBox* list, std::function<void()> handler) {
        // Remembers the handler by its control, because the signal alone is not enough:
        // setPosition has to run it also when the position stays the same.
        m_handlers.insert(list, handler);
        // The new position is not passed on; the handlers read it from the list, so they work the
        // same when called directly.
        connect(list, &QComboBox::currentIndexChanged, this, [handler] { handler(); });
    };
    onList(cboPcPort, [this] { cboPcPort_Click(); });
    onList(cboBlockcheck, [this] { cboBlockcheck_Click(); });
    onList(cboDataFormat, [this] { cboDataFormat_Click(); });
    onList(cboSpsPcPort, [this] { cboSpsPcPort_Click(); });
    onList(cboNetworkAdapters, [this] { cboNetworkAdapters_Change(); });
    onList(cboLanguageProgram, [this] { cboLanguageProgram_Click(); });
    // The check box needs the same registration by hand, as onList takes only combo boxes;
    // setChecked looks the handler up here.
    m_handlers.insert(chkCheckDir, [this] { chkCheckDir_Click(); });
    connect(chkCheckDir, &QCheckBox::toggled, this, &frmGeneralSettings::chkCheckDir_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmGeneralSettings::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmGeneralSettings::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmGeneralSettings::cmdHelp_Click);
    connect(cmdChangeIcon, &QPushButton::clicked, this, &frmGeneralSettings::cmdChangeIcon_Click);
    connect(cmdDeleteIcon, &QPushButton::clicked, this, &frmGeneralSettings::cmdDeleteIcon_Click);
    connect(cmdCreateMeasmodeAutostart, &QPushButton::clicked, this,
            &frmGeneralSettings::cmdCreateMeasmodeAutostart_Click);
    connect(cmdPluginNew, &QPushButton::clicked, this, &frmGeneralSettings::cmdPluginNew_Click);
    connect(cmdPluginProperties, &QPushButton::clicked, this, &frmGeneralSettings::cmdPluginProperties_Click);
    connect(cmdPluginRemove, &QPushButton::clicked, this, &frmGeneralSettings::cmdPluginRemove_Click);
    connect(lvwPlugins, &QTreeWidget::itemDoubleClicked, this,
            [this] { subGeneralSettingsShowPluginProperties(); });
    // Needs the mouse tracking switched on where the list is built.
    connect(lvwPlugins, &QTreeWidget::itemEntered, this,
            [this](QTreeWidgetItem* row) { sub_PluginListShowRowTip(m_toolTip, this, lvwPlugins, row); });
    connect(cmdStandardColors, &QPushButton::clicked, this, &frmGeneralSettings::cmdStandardColors_Click);
    connect(cmdStandardPresentation, &QPushButton::clicked, this,
            &frmGeneralSettings::cmdStandardPresentation_Click);
    connect(cmdChange, &QPushButton::clicked, this, &frmGeneralSettings::cmdChange_Click);
    connect(cmdResultStoreTest, &QPushButton::clicked, this, &frmGeneralSettings::cmdResultStoreTest_Click);
    onList(cboResultStoreEngine, [this] { cboResultStoreEngine_Click(); });
    connect(grdResultStoreLines, &QTableWidget::itemChanged, this, [this] {
        // One empty row at the end takes the next line.
        const int rows = grdResultStoreLines->rowCount();
        // True when one of the two cells holds more than blanks. A cell that was never edited has
        // no item at all, hence the null test.
        const auto filled = [this](int row) {
            for (int c = 0; c < 2; ++c)
                if (const QTableWidgetItem* item = grdResultStoreLines->item(row, c); item && !item->text().trimmed().isEmpty())
                    return true;
            return false;
        };
        // Testing for no rows first keeps the row index from becoming -1. Adding an empty row
        // changes no item, so this does not call itself again.
        if (rows == 0 || filled(rows - 1))
            grdResultStoreLines->setRowCount(rows + 1);
    });
    // textEdited comes from the user's typing and not from clear() or setText(), so emptying the
    // box by code does not count as a new password.
    connect(txtRegPassword, &QLineEdit::textEdited, this, &frmGeneralSettings::txtRegPassword_Change);
    // The box has no signal for a mouse press, and leaving it has to be noticed as well;
    // eventFilter handles both.
    txtRegPassword->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------
// Texts

void frmGeneralSettings::subGeneralSettingsLoadAllFormResStrings()
{
    // From here on the lists are emptied and refilled, which drops their choice. That is why
    // loadSettings calls this method before it sets any position.
    fkt_FileSetCustomIcon(this);
    const QString& product = appPaths().strProductTitle;
    const QString& device = appPaths().strDeviceKind;
    auto text = [](int number) { return fkt_SystemGetText(number); };
    auto colon = [](int number) { return fkt_SystemGetText(number) + QLatin1Char(':'); };

    setWindowTitle(text(3000));
    cmdOk->setText(text(3001));
    cmdCancel->setText(text(3002));
    cmdHelp->setText(text(1026));
    // The hidden tab widget gets the captions too, so that its pages stay named like the buttons.
    for (int i = 0; i < kTabCount; ++i) {
        SSTab1->setTabText(i, text(kTabCaption[i]));
        m_tabButtons[i]->setText(text(kTabCaption[i]));
    }

    // Tab 0
    fraInterface->setTitle(text(3004));
    labPcPort->setText(text(3005));
    labSpsPcPort->setText(text(3005));
    labBlockcheck->setText(text(3006));
    labBaudrate->setText(text(3007));
    labSpsBaudrate->setText(text(3007));
    labDataformat->setText(text(3009));
    labTextStandard->setText(text(3010));
    cboBaudrate->clear();
    cboBaudrate->addItems(kBaudrates);
    cboBlockcheck->clear();
    // The position is the stored block-check setting, and position 0 is the one the hint in
    // subGeneralSettingsInterfaceCheck refers to.
    cboBlockcheck->addItems({text(3015), text(3016)});
    cboDataFormat->clear();
    // Seven formats at the positions 0 to 6; from position 4 on cboDataFormat_Click fixes the
    // block check.
    for (int n = 3029; n <= 3035; ++n)
        cboDataFormat->addItem(text(n));
    chkUseWindowsWinsock->setText(text(3158));
    fraSpsInterface->setTitle(text(3079));
    chkSpontaneousMsg->setText(text(3080));
    labSpsDataformat->setText(text(3081));
    labBlockcheckInfo->setText(TextWith(3085, device));
    cboSpsBaudrate->clear();
    cboSpsBaudrate->addItems(kSpsBaudrates);

    // Tab 1: the languages by their own names, whatever the current language.
    fraLanguage->setTitle(text(3048));
    fraDecimals->setTitle(text(3049));
    labLanguageProgram->setText(text(3050));
    labLanguageHelp->setText(text(3051));
    labLanguageSystem->setText(text(3052));
    labDecimalPos->setText(text(3053));
    labDecimalSep->setText(text(3054));
    // Read by its full number instead of through the current language, so a user who cannot read
    // that language still finds his own.
    const QString german = textTable().entry(3055);
    const QString english = textTable().entry(13056);
    cboLanguageProgram->clear();
    // The position is the stored language number. The help list below has only the first two, so
    // the positions 2 and 3 have no counterpart there.
    cboLanguageProgram->addItems({german, english, textTable().entry(22553), textTable().entry(32558)});
    cboLanguageHelp->clear();
    cboLanguageHelp->addItems({german, english});
    cboDecimalPos->clear();
    // Six entries at the positions 0 to 5; the position is stored as the precision.
    for (int n = 3059; n <= 3064; ++n)
        cboDecimalPos->addItem(text(n));

    // Tab 2
    fraUserInformation->setTitle(text(3089));
    fraSecurity->setTitle(text(3090));
    labUserName->setText(text(3091));
    labCompany->setText(text(3092));
    labPassword->setText(text(3093));
    labHighSecurity->setText(text(3094));
    labLowSecurity->setText(text(3095));
    cmdChange->setText(text(3096));

    // Tab 3
    fraDeviceSettings->setTitle(text(3121));
    for (const FolderRowDef& def : kFolderRows) {
        // The lookup goes by object name and its result is used untested, so the names in
        // kFolderRows must be those the controls were created with.
        findChild<QLabel*>(QLatin1String(def.label))->setText(text(def.labelText));
        findChild<QPushButton*>(QLatin1String(def.change))->setToolTip(text(3155));
        findChild<QPushButton*>(QLatin1String(def.show))->setToolTip(text(3156));
    }
    labProgramSettings->setText(text(3157));
    fraResultStore->setTitle(text(kTextStoreCaption));
    labResultStoreEngine->setText(text(kTextStoreEngine));
    {
        // Refilling would run cboResultStoreEngine_Click several times with passing positions; the
        // choice is kept by hand instead.
        const QSignalBlocker block(cboResultStoreEngine);
        const int engine = cboResultStoreEngine->currentIndex();
        cboResultStoreEngine->clear();
        cboResultStoreEngine->addItems({text(kTextStoreEngine + 1), text(kTextStoreEngine + 2)});
        // On the first fill there is no choice yet and engine is -1, which becomes 0.
        cboResultStoreEngine->setCurrentIndex(std::max(0, engine));
    }
    labResultStoreHost->setText(text(kTextStoreHost));
    labResultStorePort->setText(text(kTextStoreHost + 1));
    labResultStoreDatabase->setText(text(kTextStoreHost + 2));
    labResultStoreUser->setText(text(kTextStoreHost + 3));
    labResultStoreSslMode->setText(text(kTextStoreHost + 4));
    labResultStoreLine->setText(text(kTextStoreHost + 5));
    labResultStoreKeepMonths->setText(text(kTextStoreKeepMonths));
    // A spin box shows this text in place of its lowest value, here 0.
    spnResultStoreKeepMonths->setSpecialValueText(text(kTextStoreKeepMonths + 1));
    // Shows the computer's name in grey while the box is empty; it is not part of the box's text,
    // so nothing is stored for it.
    txtResultStoreLine->setPlaceholderText(QSysInfo::machineHostName());
    labResultStorePassword->setText(text(kTextStorePassword));
    cmdResultStoreTest->setText(text(kTextStorePassword + 1));
    labResultStoreLines->setText(text(kTextStoreLines));
    grdResultStoreLines->setHorizontalHeaderLabels({text(kTextStoreLineColumn), text(kTextStoreLines + 1)});

    // Tab 4
    fraDownload->setTitle(text(3042));
    chkSaveUnnamedPrograms->setText(text(3046));
    fraUploadBackupfile->setTitle(text(3043));
    labUploadReset->setText(text(3044));
    labUploadFile->setText(text(3045));
    labUploadDoNothing->setText(text(3057));
    labStatistic->setText(text(3058));
    labTrend->setText(text(3118));
    labInfoBackup->setText(TextWith(3119, device));
    labTextStandard1->setText(text(3010));

    // Tab 5
    lvwPlugins->setHeaderLabels({text(3066), QString(), text(3067), text(3068), QString(), text(3069), QString()});
    cmdPluginProperties->setText(text(3070));
    cmdPluginRemove->setText(text(3071));
    cmdPluginNew->setText(text(3072));

    // Tab 6
    fraProtocolIcon->setTitle(text(3122));
    cmdChangeIcon->setText(text(3123));
    cmdDeleteIcon->setText(text(3124));
    fraPrinter->setTitle(text(3130));
    labPrinter->setText(text(3131));
    fraFootnoteText->setTitle(text(3140));

    // Tab 7
    fraMessages->setTitle(text(3116));
    chkCommunicationCountMessage->setText(TextWith(3117, product, device));
    chkSettingsChangedMessage->setText(text(3125));
    labCurveStyle->setTitle(text(3099));
    labKurvenSchar->setText(colon(3114));
    labLineWidth->setText(colon(3135));
    labPlotStyle->setText(colon(3136));
    cboLineWidth->clear();
    // Position 0 is width 1, so loading subtracts 1 and storing adds it.
    cboLineWidth->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    cboPlotStyle->clear();
    cboPlotStyle->addItems({text(3108), text(3109)});
    chkFillEnvelopeBase->setText(text(3137));
    cmdStandardPresentation->setText(text(3107));

    // Tab 8
    fraColors->setTitle(text(3098));
    const std::vector<ColourSetting>& colours = GeneralSettingsColours();
    // Runs over hidden colours as well, because the labels have the same index as the table.
    for (size_t i = 0; i < colours.size(); ++i)
        colourLabels[static_cast<int>(i)]->setText(text(colours[i].labelText));
    cmdStandardColors->setText(text(3107));

    // Tab 9
    fraMeasmode->setTitle(text(3074));
    labMaxCurvesMeas->setText(text(3075));
    labFormatierung->setText(text(3138));
    cboFormatierungTeileSN->clear();
    // Position plus 1 is the number of digits: the fourth entry, position 3, stands for 4.
    for (int digits = 1; digits <= 10; ++digits)
        cboFormatierungTeileSN->addItem(TextWith(3086, QString::number(digits)));
    chkManuellSkalieren->setText(TextWith(3148, device));
    fraMeasmodeDrive->setTitle(text(3149));
    chkCheckDir->setText(text(3076));
    labDirWarningSize->setText(text(3077));
    labDirQuitSize->setText(text(3078));
    fraMeasmodeAutostart->setTitle(text(3150));
    cmdCreateMeasmodeAutostart->setText(TextWith(3151, product));
    labMeasmodeAutostartDelay->setText(TextWith(3152, product));
    labAutostartDelayUnit->setText(QStringLiteral("s"));
}

// ---------------------------------------------------------------------------------------------
// Loading

void frmGeneralSettings::setPosition(QComboBox* list, int position)
{
    // currentIndexChanged stays silent when the position is already the wanted one, yet the
    // controls that depend on it may still be in another state. The handler is then called by
    // hand, so it runs once in either case.
    if (list->currentIndex() == position) {
        // Lists without a registered handler give an empty function, which is skipped.
        if (const auto handler = m_handlers.value(list))
            handler();
    } else {
        list->setCurrentIndex(position);
    }
}

void frmGeneralSettings::setChecked(QCheckBox* box, bool checked)
{
    // Same rule as in setPosition: toggled comes only on a change, so an unchanged box runs its
    // handler here.
    if (box->isChecked() == checked) {
        if (const auto handler = m_handlers.value(box))
            handler();
    } else {
        box->setChecked(checked);
    }
}

// Fills the window from the stored settings. The order of the steps counts wherever one list's
// handler changes another control: the value set last is the one that stays.
void frmGeneralSettings::loadSettings()
{
    const AppSettings& s = appSettings();
    const AppPaths& p = appPaths();

    // 1. Tab 0 first; the texts.
    SSTab1->setCurrentIndex(kTabInterfaces);
    // Checked by hand, because currentChanged does not come when page 0 is already the current
    // one.
    m_tabButtons[kTabInterfaces]->setChecked(true);
    sub_MainLoadFormTexts(this);
    subGeneralSettingsLoadAllFormResStrings();
    // 2.
    subGeneralSettingsUnlock(0);
    // 3. Network adapters.
    {
        // Keeps the handler quiet while entries are added; the tool tip it would set is set below
        // instead.
        const QSignalBlocker block(cboNetworkAdapters);
        fkt_ToolsGetAdapterList(cboNetworkAdapters, cboNetworkAdaptersMacAddress, s.strNetworkAdapterMac);
    }
    // The number of addresses decides, not the number of visible lines. The notice added here has
    // no address beside it, so takeOver stores an empty one.
    if (cboNetworkAdaptersMacAddress->count() == 0) {
        const QSignalBlocker block(cboNetworkAdapters);
        cboNetworkAdapters->clear();
        cboNetworkAdapters->addItem(fkt_SystemGetText(kTextNoAdapter));
        cboNetworkAdapters->setCurrentIndex(0);
        QPalette palette = cboNetworkAdapters->palette();
        // The list is disabled below, so red for the active state alone would not show.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Which of the two roles a combo box uses for its text depends on the style, so both
            // are set.
            palette.setColor(group, QPalette::Text, Qt::red);
            palette.setColor(group, QPalette::ButtonText, Qt::red);
        }
        cboNetworkAdapters->setPalette(palette);
        cboNetworkAdapters->setEnabled(false);
    } else {
        cboNetworkAdapters->setToolTip(cboNetworkAdapters->currentText());
    }
    // 4. Printers.
    sub_SystemFillPrinterList(cboPrinter, SettingText("PrintoutPrinterName", ""));
    // 5. Protocol bitmap.
    // A user's logo that is damaged can be removed as well.
    cmdDeleteIcon->setEnabled(fktGeneralSettingsLoadProtocolIcon() == -1
                              || PlatformFileProblem(appPaths().strSettingsDir + QStringLiteral("Custom.bmp"))
                                     != FileOpenProblem::Missing);
    // 6.
    txtFootnoteText->setText(s.strFootnoteText);
    // 7. Instrument port lists.
    m_portListText = fkt_ToolsGetComPorts();
    // The 0 marks the list as the instrument's; the PLC's list is filled from the same text with
    // -1.
    subGeneralSettingsFillPortList(m_portListText, cboPcPort, cboPcPortTemp, s.intPort, 0);
    // 8.
    txtTcpPort->setText(QString::number(s.lngIpPort));
    // The 5 is the place of "9600 *" in the list.
    setPosition(cboBaudrate, GeneralSettingsListPosition(s.intBaudrate, cboBaudrate->count(), 5));
    setPosition(cboBlockcheck, GeneralSettingsListPosition(s.intBlockcheck, cboBlockcheck->count(), 0));
    // After the block check on purpose: a format from position 4 on sets the block check to 0 and
    // locks it, and loading the block check later would undo that.
    setPosition(cboDataFormat, GeneralSettingsListPosition(s.intDataformat, cboDataFormat->count(), 0));
    // The slider knows only tenths. The exact factor is kept so that OK can tell an untouched
    // slider: 1.25 shows as 13, and without this it would be saved as 1.3.
    m_loadedTimeoutFactor = s.sngTimeoutFactor;
    sliTimeout->setValue(qRound(s.sngTimeoutFactor * 10.0f));
    setPosition(cboSpsBaudrate, GeneralSettingsListPosition(s.intSpsBaudrate, cboSpsBaudrate->count(), 0));
    chkSpontaneousMsg->setChecked(s.bytSpsSpontMsg != 0);
    // 9.
    subGeneralSettingsInterfaceCheck();
    // 10.
    chkUseWindowsWinsock->setChecked(s.bytUseWindowsSock != 0);
    txtSpsTcpPort->setText(QString::number(s.lngSpsTcpPort));
    // Comes after the instrument's list, because the handler it runs compares both ports and gives
    // up the PLC's when they are the same.
    subGeneralSettingsFillPortList(m_portListText, cboSpsPcPort, cboSpsPcPortTemp, s.intSpsPort, -1);
    // 11. Folders.
    for (const FolderRowDef& def : kFolderRows)
        findChild<QLineEdit*>(QLatin1String(def.box))->setText(fkt_FileGetRelPath(s.*def.folder));
    chkSaveUnnamedPrograms->setChecked(s.bytNoname != 0);
    // Shown in full, while the folders above are shown relative where that is possible.
    txtSettingsPath->setText(p.strSettingsDir);
    loadResultStore();
    // 12.
    chkCommunicationCountMessage->setChecked(SettingNumber("MessageTarventisCommunicationCounter", "1") != 0);
    // The messages are on unless a stored 0 switches them off.
    chkSettingsChangedMessage->setChecked(SettingNumber("MessageSettingsChanged", "1") != 0);
    // 13. The actions.
    lvwPlugins->clear();
    for (const ActionEntry& action : s.arrActions) {
        // The path is kept in its relative form, which is also what the properties window and
        // cmdOk_Click read back.
        const QString plugin = fkt_FileGetRelPath(action.Execute);
        // Each row gets display text and raw value side by side: the shortened path is for
        // reading, the full one is kept for use.
        SetActionRowTexts(AddActionRow(lvwPlugins, action.Active == 1), ActionSelectionText(action.Selection),
                          action.Selection, QString::number(action.Sequence), ActionProtocolText(action.Protocol),
                          action.Protocol, fkt_FileCompactPath(plugin, kPluginPathDisplayLength), plugin);
    }
    // With no action there is nothing to edit or remove; otherwise the first row is chosen, so
    // that both buttons have a target at once.
    if (lvwPlugins->topLevelItemCount() == 0) {
        cmdPluginProperties->setEnabled(false);
        cmdPluginRemove->setEnabled(false);
    } else {
        lvwPlugins->setCurrentItem(lvwPlugins->topLevelItem(0));
        cmdPluginProperties->setEnabled(true);
        cmdPluginRemove->setEnabled(true);
    }
    // 14. Numbers and languages (the help language follows the program language, then its own).
    txtDecimalSep->setText(GeneralSettingsDecimalSeparatorText(p.strDecimalSep));
    setPosition(cboDecimalPos, GeneralSettingsListPosition(s.bytPrecision, cboDecimalPos->count(), 5));
    // Gives the languages to fall back on when the stored number has no place in the lists.
    const LanguagePreset preset = LanguagePresetForLocale(QLocale::system());
    setPosition(cboLanguageProgram,
                GeneralSettingsListPosition(s.bytLanguage, cboLanguageProgram->count(), preset.language));
    // Comes after the program language, whose handler has just moved this list. Any stored number
    // other than 0 is position 1, since the list has two entries.
    setPosition(cboLanguageHelp,
                GeneralSettingsListPosition(s.bytHelpLanguage == 0 ? 0 : 1, cboLanguageHelp->count(), preset.helpLanguage));
    txtLanguageSystemId->setText(p.strCountryCode);
    txtLanguageSystem->setText(p.strCountry);
    // 15. User information; the password box opens empty.
    txtRegPassword->clear();
    // Set after the box is emptied, so the window opens with no password waiting to be checked.
    blnPasswordChanged = false;
    // Any stored level other than 0 is shown as 1, the slider's only other place.
    sliRegUserlevel->setValue(s.bytUserlevel == 0 ? 0 : 1);
    txtRegCompany->setText(s.strCompany);
    txtRegUsername->setText(s.strUsername);
    // 16.
    txtKurvenScharEinmessen->setText(QString::number(s.intCurveMeasQuantity));
    // The stored count is one higher than the shown one: 11 is shown as 10, and takeOver adds the
    // 1 again.
    txtKurvenScharMessbetrieb->setText(QString::number(s.intMeasQuantity - 1));
    // 17.
    setPosition(cboLineWidth, GeneralSettingsListPosition(SettingNumber("PresentationPlotsLineWidth", "1") - 1,
                                                          cboLineWidth->count(), 0));
    setPosition(cboPlotStyle,
                GeneralSettingsListPosition(SettingNumber("PresentationPlotsLineStyle", "0"), cboPlotStyle->count(), 0));
    // 18. Colours.
    for (int i = 0; i < colourBoxes.size(); ++i)
        colourBoxes[i]->setColourValue(GeneralSettingsColourField(i));
    chkFillEnvelopeBase->setChecked(SettingNumber("PresentationEnvelopeFillBase", "1") != 0);
    // 19.
    setPosition(cboFormatierungTeileSN,
                GeneralSettingsListPosition(s.bytSerialNoFormat - 1, cboFormatierungTeileSN->count(), 3));
    chkManuellSkalieren->setChecked(s.bytManualScale != 0);
    txtAutostartDelay->setText(QString::number(s.intMeasModeDelay));
    // 20. Backup options (another value keeps Reset).
    const QString statistic = SettingText("BackupUploadStatistic", "0");
    // Compared as text, so only exactly "0", "1" or "2" counts; anything else leaves the choice
    // made when the buttons were built.
    if (statistic == QLatin1String("0"))
        optUploadStatisticReset->setChecked(true);
    else if (statistic == QLatin1String("1"))
        optUploadStatisticFile->setChecked(true);
    else if (statistic == QLatin1String("2"))
        optUploadStatisticDoNothing->setChecked(true);
    // The trend has no third choice, so a stored "2" keeps the first one here.
    const QString trend = SettingText("BackupUploadTrend", "0");
    if (trend == QLatin1String("0"))
        optUploadTrendReset->setChecked(true);
    else if (trend == QLatin1String("1"))
        optUploadTrendFile->setChecked(true);
    // 21.
    setChecked(chkCheckDir, s.bytCheckDisk != 0);
    txtDirQuitSize->setText(QString::number(s.lngDiskStop));
    txtDirWarningSize->setText(QString::number(s.lngDiskWarn));
    // 22.
    sub_FormatSetComboWidth(cboPcPort);
    sub_FormatSetComboWidth(cboSpsPcPort);
    sub_FormatSetComboWidth(cboPrinter);

    setDesignSize(9600, 7200);
}

int16_t frmGeneralSettings::fktGeneralSettingsLoadProtocolIcon()
{
    // The result answers one question, whether the user has a picture of his own on show: -1 for
    // yes, 0 for the default picture, a damaged one or none.
    const QString file = fkt_FileGetReportLogo();
    // A logo that is there but cannot be shown whole is shown as nothing and named: the print-outs
    // are made without it until another is chosen or it is removed.
    if (const QString problem = PictureFileProblem(file); !problem.isEmpty()) {
        // Cleared before the message appears, so the former picture does not stand behind it as if
        // it were in use.
        imgProtocolIcon->setPixmap(QPixmap());
        uiServices().msgBox(PictureFileMessage(file, problem) + QLatin1Char(' ') + fkt_SystemGetText(kTextPrintedWithout),
                            vbExclamation, fkt_SystemGetText(3122));
        return 0;
    }
    const QPixmap picture(file);
    if (picture.isNull())
        return 0;
    imgProtocolIcon->setPixmap(picture);
    // Only the file's name is compared, without regard to case: "DEFAULT.BMP" gives 0 and
    // "Custom.bmp" gives -1.
    return fkt_FileStripPath(file).compare(QLatin1String("default.bmp"), Qt::CaseInsensitive) != 0 ? -1 : 0;
}

void frmGeneralSettings::subGeneralSettingsUnlock(int16_t unlock)
{
    // Only -1 opens the fields; any other number locks them. The window opens locked, and
    // cmdChange_Click unlocks it after the password prompt.
    const bool open = unlock == -1;
    for (QLineEdit* box : {txtRegUsername, txtRegCompany, txtRegPassword}) {
        // Read-only instead of disabled, so the text stays readable and can still be selected.
        box->setReadOnly(!open);
        QPalette palette = box->palette();
        // The grey comes from another read-only box's palette, so locked fields look like part of
        // the window in any colour scheme.
        palette.setColor(QPalette::Base, open ? QColor(Qt::white) : txtDecimalSep->palette().color(QPalette::Button));
        box->setPalette(palette);
    }
    sliRegUserlevel->setEnabled(open);
}

// ---------------------------------------------------------------------------------------------
// Editors

void frmGeneralSettings::subGeneralSettingsFillPortList(const QString& portListText, QComboBox* visibleList,
                                                        QComboBox* numberList, int16_t currentValue, int16_t plcFlag)
{
    // Filled step by step while the list is built, so that the handler below can tell how far it
    // got when an error ends the work.
    PortListProgress progress;
    PortList list;
    // After an error list is still empty, or whatever was assigned before, so both boxes below are
    // rebuilt in any case and do not keep old entries.
    TrapErrorsHandled(
        [&] { list = GeneralSettingsPortList(portListText, appSettings().intUseRegPorts, currentValue, plcFlag == -1, &progress); },
        [&](const RuntimeError&) {
            // The message joins the last text and three counters with "#", as in "COM3#2#1#4".
            uiServices().msgBox(progress.lastText + QLatin1Char('#') + QString::number(progress.outer) + QLatin1Char('#')
                                    + QString::number(progress.inner) + QLatin1Char('#') + QString::number(progress.stage),
                                vbOKOnly, appPaths().strProductTitle);
        });
    {
        // Adding the first entry to an empty combo box selects it, which would run the handler
        // with half-filled lists.
        const QSignalBlocker blockVisible(visibleList);
        visibleList->clear();
        numberList->clear();
        for (const PortListEntry& entry : list.entries) {
            // Both lists grow in the same pass, which keeps the text and the number of an entry at
            // the same position.
            visibleList->addItem(entry.text);
            numberList->addItem(QString::number(entry.number));
        }
        // Takes back the selection that came from adding the entries, still without a signal.
        visibleList->setCurrentIndex(-1);
    }
    // Choosing the stored port runs the list's handler, as a choice of the user would.
    setPosition(visibleList, list.selected);
    // Moves the twin along here; reading on OK goes by the visible list's position and does not
    // need it.
    numberList->setCurrentIndex(list.selected);
}

void frmGeneralSettings::subGeneralSettingsInterfaceCheck()
{
    // Position 0 is the network and every higher one a serial port; -1 means that nothing is
    // chosen.
    const int k = cboPcPort->currentIndex();
    const bool serial = k > 0;
    // Works with the network group below as a switch, since members of both groups share grid
    // cells. With nothing chosen, both are hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{cboBaudrate, cboBlockcheck, cboDataFormat, labBlockcheck})
        w->setVisible(serial);
    for (QWidget* w : std::initializer_list<QWidget*>{chkUseWindowsWinsock, txtTcpPort, cboNetworkAdapters})
        w->setVisible(k == 0);
    // The captions change along with the controls beside them: on the network the same label names
    // the adapter instead of the data format.
    labDataformat->setText(fkt_SystemGetText(k < 1 ? 3153 : 3009));
    // In the same way this label names the TCP port instead of the baud rate; checkNumberBoxes
    // relies on it for its message.
    labBaudrate->setText(fkt_SystemGetText(k < 1 ? 3013 : 3007));
    // The hint belongs to a serial port with the block check at position 0, so the data format can
    // bring it up indirectly by moving that list.
    bool hint = k >= 1 && cboBlockcheck->currentIndex() == 0;
    // One instrument without an operating panel keeps the hint away.
    const DeviceList& devices = deviceList();
    // The device count is tested before slot 0 is read, since the view and the device list are
    // counted separately.
    if (deviceListView().count() == 1 && devices.bytCount >= 1 && (devices.slot(0).intTormP2 & kTormP2Blackbox) != 0)
        hint = false;
    labBlockcheckInfo->setVisible(hint);
    cboNetworkAdapters->setToolTip(cboNetworkAdapters->currentText());
}

void frmGeneralSettings::cboPcPort_Click()
{
    const int instrument = cboPcPort->currentIndex();
    // The PLC's list has one more entry at its front, so the same serial port stands one place
    // further down there: instrument position 2 is PLC position 3. The network, position 0, may be
    // used by both.
    if (instrument != 0 && cboSpsPcPort->currentIndex() == instrument + 1)
        setPosition(cboSpsPcPort, 0);
    subGeneralSettingsInterfaceCheck();
}

// The position of this list is one of the conditions for the red hint.
void frmGeneralSettings::cboBlockcheck_Click() { subGeneralSettingsInterfaceCheck(); }

void frmGeneralSettings::cboDataFormat_Click()
{
    if (cboDataFormat->currentIndex() >= 4) {
        // Goes through setPosition so that the hint is worked out again even when the block check
        // was at 0 already.
        setPosition(cboBlockcheck, 0);
        cboBlockcheck->setEnabled(false);
    } else {
        // Gives the list back for the first four formats; its position stays as it is, since the
        // former choice was not kept.
        cboBlockcheck->setEnabled(true);
    }
}

void frmGeneralSettings::cboSpsPcPort_Click()
{
    const int position = cboSpsPcPort->currentIndex();
    // The mirror of the test in cboPcPort_Click: here the PLC's choice gives way. PLC position 3
    // and instrument position 2 are the same port.
    if (position > 1 && position - 1 == cboPcPort->currentIndex()) {
        // Changing the position runs this handler again with 0, which sets up the controls; hence
        // the return right after it.
        setPosition(cboSpsPcPort, 0);
        return;
    }
    // No PLC port: the baud rate stays visible but disabled, so the group keeps its shape.
    if (position == 0) {
        cboSpsBaudrate->setVisible(true);
        cboSpsBaudrate->setEnabled(false);
        labSpsBaudrate->setText(fkt_SystemGetText(3007));
        labSpsBaudrate->setEnabled(false);
        txtSpsTcpPort->setVisible(false);
        chkSpontaneousMsg->setEnabled(false);
    } else if (position == 1) {
        // Network: the box for the TCP port takes the place of the baud rate, and the caption
        // follows.
        cboSpsBaudrate->setVisible(false);
        cboSpsBaudrate->setEnabled(false);
        labSpsBaudrate->setEnabled(true);
        labSpsBaudrate->setText(fkt_SystemGetText(3012));
        txtSpsTcpPort->setVisible(true);
        chkSpontaneousMsg->setEnabled(true);
    } else {
        // Serial port: the baud rate returns and can be chosen.
        cboSpsBaudrate->setVisible(true);
        cboSpsBaudrate->setEnabled(true);
        labSpsBaudrate->setEnabled(true);
        labSpsBaudrate->setText(fkt_SystemGetText(3007));
        txtSpsTcpPort->setVisible(false);
        chkSpontaneousMsg->setEnabled(true);
    }
}

void frmGeneralSettings::cboNetworkAdapters_Change() { cboNetworkAdapters->setToolTip(cboNetworkAdapters->currentText()); }

void frmGeneralSettings::cboLanguageProgram_Click()
{
    const int program = cboLanguageProgram->currentIndex();
    // The list passes through -1 while its texts are refilled; the help language must not follow
    // that.
    if (program < 0)
        return;
    // German and English carry over as they are. The positions 2 and 3 have no help of their own
    // and go to 1, English. The user can still choose another help language afterwards.
    setPosition(cboLanguageHelp, program > 1 ? 1 : program);
}

void frmGeneralSettings::changeFolder(int row)
{
    const FolderRowDef& def = kFolderRows[row];
    // The dialog starts from the stored folder and not from what stands in the box.
    const QString stored = appSettings().*def.folder;
    QString chosen = folderDialog(fkt_SystemGetText(def.titleText), stored);
    // An empty answer, as after Cancel, brings back the stored folder.
    if (chosen.isEmpty())
        chosen = stored;
    // Only the box changes; the setting is written on OK. Forward slashes are used before the path
    // is shortened.
    findChild<QLineEdit*>(QLatin1String(def.box))->setText(fkt_FileGetRelPath(QDir::fromNativeSeparators(chosen)));
}

// Opens what stands in the box at this moment, which may not be stored yet.
void frmGeneralSettings::showFolder(QLineEdit* box) { fkt_FileOpenFolderInExplorer(box->text()); }

void frmGeneralSettings::cmdChangeIcon_Click()
{
    QString file;
    // An error while the file dialog is open gives false and ends the handler like a cancelled
    // choice.
    const bool prepared = TrapErrors<bool>("cmdChangeIcon_Click", false, [&] {
        file = fileDialog(fkt_SystemGetText(7418), QStringLiteral("Bitmap (*.bmp)"));
        return true;
    });
    if (!prepared || file.isEmpty())
        return;
    const QString caption = fkt_SystemGetText(3122);
    // Only a whole picture becomes the protocols' bitmap; the one in use stays otherwise.
    const QString problem = PlatformFileProblem(file) != FileOpenProblem::Missing ? PictureFileProblem(file)
                                                                                  : fkt_SystemGetText(kTextPictureNotOpened);
    // Nothing has been copied up to here, so a refused file leaves the current picture in place,
    // on the disk and on the page.
    if (!problem.isEmpty()) {
        uiServices().msgBox(PictureFileMessage(file, problem) + QLatin1Char(' ') + fkt_SystemGetText(kTextNotTakenOver),
                            vbExclamation, caption);
        return;
    }
    // The picture is copied under this fixed name, so the print-outs do not depend on the chosen
    // file staying where it is. The copy is made at once and does not wait for OK.
    const QString target = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    // The copy reports success as -1.
    if (fkt_SystemCopyFile(file, target) != -1) {
        uiServices().msgBox(TextWith(kTextCopyFailed, target), vbCritical, caption);
        return;
    }
    // Reads the picture back through the usual lookup, so the page shows what the print-outs will
    // use.
    fktGeneralSettingsLoadProtocolIcon();
    cmdDeleteIcon->setEnabled(true);
}

void frmGeneralSettings::cmdDeleteIcon_Click()
{
    // Takes effect at once like the copy above; Cancel does not bring the file back.
    fkt_FileDeleteFile(appPaths().strSettingsDir + QStringLiteral("Custom.bmp"));
    // Loads again because another picture, such as the default one, may now be the valid one.
    fktGeneralSettingsLoadProtocolIcon();
    cmdDeleteIcon->setEnabled(false);
}

void frmGeneralSettings::cmdCreateMeasmodeAutostart_Click()
{
    const QString& product = appPaths().strProductTitle;
    const QString caption = TextWith(6225, product);
    // Only 1 means that the link was made; every other result shows the failure text.
    if (fkt_GeneralSettingsCreateAutostartLink() == 1)
        uiServices().msgBox(TextWith(6223, product), vbOKOnly | vbInformation, caption);
    else
        uiServices().msgBox(TextWith(6224, product), vbOKOnly | vbCritical, caption);
}

void frmGeneralSettings::cmdPluginNew_Click()
{
    ModalDialog<frmPluginProperties> shown(this);
    frmPluginProperties& properties = *shown;
    // The properties window gets the list and both buttons and works on them directly, so there is
    // no result to take over after it closes.
    properties.setActionList(lvwPlugins, cmdPluginRemove, cmdPluginProperties);
    properties.txtSequence->setText(QStringLiteral("1"));
    properties.cboResult->setCurrentIndex(0);
    properties.cboProtocol->setCurrentIndex(1);
    // 0 marks a new action. An existing one passes its row number counted from 1, so the two
    // cannot be confused.
    properties.labfrmGeneralSettingsIndex->setText(QStringLiteral("0"));
    // Lets a caller reach the prepared window before it is shown, since exec returns only after it
    // is closed.
    if (onPluginProperties)
        onPluginProperties(&properties);
    shown.exec();
}

void frmGeneralSettings::cmdPluginProperties_Click() { subGeneralSettingsShowPluginProperties(); }

void frmGeneralSettings::subGeneralSettingsShowPluginProperties()
{
    QTreeWidgetItem* row = lvwPlugins->currentItem();
    // A tree can have a current row that is not selected; only a row that is visibly chosen is
    // opened.
    if (!row || !row->isSelected())
        return;
    const QString tag = PluginRowTag(row);
    const QString folder = fkt_FileGetFolderPart(tag);
    // Without a folder part the entry is not treated as a file, and the window opens with no
    // plug-in listed.
    const QString fileName = folder.isEmpty() ? QString() : fkt_FileGetFileName(tag);
    ModalDialog<frmPluginProperties> shown(this);
    frmPluginProperties& properties = *shown;
    properties.setActionList(lvwPlugins, cmdPluginRemove, cmdPluginProperties);
    properties.txtSequence->setText(row->text(kActionColSequence));
    // The hidden columns hold the numbers of the choices, so the lists can be set without
    // comparing translated texts.
    properties.cboResult->setCurrentIndex(row->text(kActionColSelection).toInt());
    properties.cboProtocol->setCurrentIndex(row->text(kActionColProtocol).toInt());
    // The position counted from 1; 0 is kept for a new action.
    properties.labfrmGeneralSettingsIndex->setText(QString::number(lvwPlugins->indexOfTopLevelItem(row) + 1));
    // Names of one or two characters are passed over as no plug-in.
    if (fileName.size() > 2) {
        // The version is read from the file itself, which needs the full path, while folder and
        // name are shown as stored.
        properties.AddPluginRow(folder, fileName,
                                QStringLiteral("V") + fkt_FileGetFileTypeText(fkt_FileGetAbsPath(tag)).strVersion);
        properties.cmdRemove->setEnabled(true);
        // With a plug-in listed already, adding is switched off and removing is offered instead.
        properties.cmdAdd->setEnabled(false);
    }
    if (onPluginProperties)
        onPluginProperties(&properties);
    shown.exec();
}

void frmGeneralSettings::cmdPluginRemove_Click()
{
    // Deleting a tree item also takes it out of its tree, so no separate removal is needed.
    if (QTreeWidgetItem* row = lvwPlugins->currentItem())
        delete row;
    // The counterpart of the enabling in loadSettings: with the last row gone, neither button has
    // a target.
    if (lvwPlugins->topLevelItemCount() == 0) {
        cmdPluginRemove->setEnabled(false);
        cmdPluginProperties->setEnabled(false);
    }
    lvwPlugins->setFocus();
    // The tip may belong to the row just removed, so it goes too.
    m_toolTip.reset();
}

void frmGeneralSettings::colourBox_Click(int index)
{
    // The index is the one given when the box was built and fits the colour table, the boxes and
    // the stored fields alike.
    const ColourSetting& c = GeneralSettingsColours()[static_cast<size_t>(index)];
    const QString title = fkt_SystemGetText(6209) + QLatin1Char(' ') + fkt_SystemGetText(c.titleText)
        + QLatin1String(c.titleSuffix);
    int32_t& setting = GeneralSettingsColourField(index);
    int32_t picked = 0;
    // False means cancelled: setting and box both stay as they are.
    if (!colourDialog(title, setting, &picked))
        return;
    setting = picked;
    colourBoxes[index]->setColourValue(picked);
}

void frmGeneralSettings::cmdStandardColors_Click()
{
    const std::vector<ColourSetting>& colours = GeneralSettingsColours();
    // Fills the boxes only, hidden ones included; takeOver stores the colours on OK.
    for (size_t i = 0; i < colours.size(); ++i)
        colourBoxes[static_cast<int>(i)]->setColourValue(colours[i].standard);
    // The plot style returns to its standard as well, although its list is on another page.
    setPosition(cboPlotStyle, 0);
}

void frmGeneralSettings::cmdStandardPresentation_Click()
{
    // Like the standard colours, this changes only the controls, and Cancel still discards it.
    txtKurvenScharEinmessen->setText(QStringLiteral("20"));
    // This box is on the page for the measurement mode. The shown 10 is stored as 11.
    txtKurvenScharMessbetrieb->setText(QStringLiteral("10"));
    chkCommunicationCountMessage->setChecked(true);
    chkSettingsChangedMessage->setChecked(true);
    chkFillEnvelopeBase->setChecked(true);
    // Position 1 stands for line width 2.
    setPosition(cboLineWidth, 1);
    setPosition(cboPlotStyle, 0);
}

void frmGeneralSettings::chkCheckDir_Click()
{
    const bool on = chkCheckDir->isChecked();
    // The values stay in the boxes while they are disabled, and OK checks and stores them all the
    // same.
    for (QWidget* w : std::initializer_list<QWidget*>{txtDirWarningSize, txtDirQuitSize, labDirWarningSize, labDirQuitSize})
        w->setEnabled(on);
}

void frmGeneralSettings::cmdChange_Click()
{
    // The prompt's own grant: with no program password set, an empty entry grants.
    if (fkt_ValidationAsk(fkt_SystemGetText(6200), appSettings().strProgramPassword, this)) {
        // The only place that opens the user fields; they stay open until the window is closed.
        subGeneralSettingsUnlock(-1);
        appSettings().blnUsernameFromPlc = false;
    } else {
        // A refused prompt also drops a password that was already typed, so it is not checked
        // later.
        txtRegPassword->clear();
        blnPasswordChanged = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Program password

void frmGeneralSettings::txtRegPassword_Change() { blnPasswordChanged = true; }

void frmGeneralSettings::txtRegPassword_Click()
{
    // A click into an empty box is no change; typed text is checked when the box is left.
    if (txtRegPassword->text().isEmpty())
        blnPasswordChanged = false;
}

void frmGeneralSettings::txtRegPassword_Validate()
{
    // Called when the box is left and again by OK; the flag makes the second call do nothing.
    if (!blnPasswordChanged)
        return;
    // Cleared before any message or window appears. Those take the focus away from the box and
    // could lead back here, where the cleared flag then ends the call.
    blnPasswordChanged = false;
    const QString typed = txtRegPassword->text();
    // The box never keeps a password: it is emptied whatever the outcome.
    txtRegPassword->clear();
    if (typed.isEmpty())
        return;
    // "abc" is refused with a message, while "abcd" goes on to the confirmation.
    if (typed.size() >= kPasswordMinLength) {
        // A confirmed password is stored right here and not on OK, so Cancel does not take it
        // back.
        if (fkt_PasswordConfirm(typed, false, nullptr, this))
            sub_SetProgramPassword(typed);
        // The expected password is wiped whether the confirmation succeeded or not.
        appState().strExpectedPassword.clear();
        return;
    }
    uiServices().msgBox(fkt_SystemGetText(6206) + kLineBreak + kLineBreak + fkt_SystemGetText(6207), vbCritical,
                        fkt_SystemGetText(6208));
}

bool frmGeneralSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The box is watched, not controlled: the event goes on to the base class afterwards, so
    // clicking and leaving work as usual.
    if (watched == txtRegPassword) {
        if (event->type() == QEvent::MouseButtonPress)
            txtRegPassword_Click();
        else if (FocusLeavesControl(event))
            txtRegPassword_Validate();
    }
    return FormDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// OK, Cancel, Help

bool frmGeneralSettings::checkStoreLines()
{
    // A folder of the other lines' list names the line whose data lie there: one without it is said,
    // never dropped without a word.
    for (int row = 0; row < grdResultStoreLines->rowCount(); ++row) {
        // Cells that were never filled have no item, so both pointers can be null.
        const QTableWidgetItem* line = grdResultStoreLines->item(row, 0);
        const QTableWidgetItem* folder = grdResultStoreLines->item(row, 1);
        // Only a folder without a name is held back. A name without a folder passes, and so does
        // the empty row at the end.
        if ((line && !line->text().trimmed().isEmpty()) || !folder || folder->text().trimmed().isEmpty())
            continue;
        // Brings the page, the cell and the focus to the user before the message, so he sees which
        // row is meant.
        SSTab1->setCurrentIndex(kTabDataStorage);
        grdResultStoreLines->setCurrentCell(row, 0);
        grdResultStoreLines->setFocus();
        uiServices().msgBox(TextWith(kTextStoreLineUnnamed, folder->text().trimmed(), kLineBreak), vbExclamation,
                            fkt_SystemGetText(3000));
        return false;
    }
    return true;
}

// Goes through the table in order and stops at the first wrong box, so the user gets one message
// at a time. True means that takeOver can rely on the checked texts.
bool frmGeneralSettings::checkNumberBoxes()
{
    struct Check {
        QLineEdit* box;
        // The label whose text names the box in the message. For the TCP ports it is the baud-rate
        // label, which carries the port's caption while the network is chosen.
        QLabel* name;
        int tab;
        qint64 minimum;
        qint64 maximum;
        bool ranged;  ///< false: any whole number (OK brings it into its bounds)
    };
    // Boxes without a range accept any whole number, because takeOver clamps them. The ranges of
    // the others are those of the fields they are stored in, or of a TCP port.
    const Check checks[] = {
        {txtKurvenScharEinmessen, labKurvenSchar, kTabPresentation, 0, 0, false},
        {txtKurvenScharMessbetrieb, labMaxCurvesMeas, kTabMeasmode, 0, 0, false},
        {txtDirWarningSize, labDirWarningSize, kTabMeasmode, std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), true},
        {txtDirQuitSize, labDirQuitSize, kTabMeasmode, std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), true},
        {txtAutostartDelay, labMeasmodeAutostartDelay, kTabMeasmode, std::numeric_limits<int16_t>::min(),
         std::numeric_limits<int16_t>::max(), true},
        // The ports of the instrument and PLC interfaces, when the chosen interface shows them.
        {txtTcpPort, labBaudrate, kTabInterfaces, kPortMinimum, kPortMaximum, true},
        {txtSpsTcpPort, labSpsBaudrate, kTabInterfaces, kPortMinimum, kPortMaximum, true},
        // The results store's server port, when the store is on a server.
        {txtResultStorePort, labResultStorePort, kTabDataStorage, kPortMinimum, kPortMaximum, true},
    };
    // Boxes hidden on purpose are left out. isHidden is the right question here: a box on a page
    // in the background is not visible either, but it still has to be checked.
    for (const Check& c : checks) {
        // The store's port counts only with the store on a server.
        if (c.box->isHidden() || (c.box == txtResultStorePort && cboResultStoreEngine->currentIndex() != 1))
            continue;
        qint64 value = 0;
        const bool whole = GeneralSettingsWholeNumber(c.box->text(), &value);
        // "500" in a curve count passes and is clamped to 20 later, while "70000" for the delay is
        // outside its range and is refused here.
        if (whole && (!c.ranged || (value >= c.minimum && value <= c.maximum)))
            continue;
        // The page has to be in front before the box can take the focus.
        SSTab1->setCurrentIndex(c.tab);
        c.box->setFocus();
        c.box->selectAll();
        const QString message = c.ranged
            ? TextWith(kTextWholeNumberRange, FieldName(c.name), QString::number(c.minimum), QString::number(c.maximum))
            : TextWith(kTextNotWholeNumber, FieldName(c.name));
        uiServices().msgBox(message, vbExclamation, fkt_SystemGetText(3000));
        return false;
    }
    return true;
}

// All checks and questions come first, and each of them can end the method with the window still
// open. The device list and the settings are changed only after the last one has been passed.
void frmGeneralSettings::cmdOk_Click()
{
    // A password typed but not yet checked is checked first, as when its box is left.
    txtRegPassword_Validate();
    // The number boxes are checked first, so with faults in both only the number is reported this
    // time.
    if (!checkNumberBoxes() || !checkStoreLines())
        return;
    // 1. The guard.
    if (fkt_DataCheckUserPassword(fkt_SystemGetText(6921)) != kGuardGranted)
        return;
    // 2. A change of the instrument interface's kind empties the device list: asked first, done
    // only once every question has been answered Yes.
    const int position = cboPcPort->currentIndex();
    // The port number comes from the hidden twin at the same position. Without a choice the stored
    // port is kept.
    const int16_t chosenPort = position >= 0 ? static_cast<int16_t>(cboPcPortTemp->itemText(position).toInt())
                                             : appSettings().intPort;
    QString message;
    QString caption;
    // Decides whether the new port calls for an empty device list, and fills in the question to
    // ask in that case.
    const bool deleteDevices = GeneralSettingsInterfaceQuestion(chosenPort, appSettings().intPort, deviceList().bytCount,
                                                                deviceGroup().bytMemberCount, &message, &caption);
    if (deleteDevices && uiServices().msgBox(message, vbYesNo | vbQuestion, caption) != vbYes)
        return;
    // 4. An action list that does not save every cycle.
    std::vector<ActionRowValues> rows;
    // Takes the rows as they stand in the list, with the raw values from the hidden columns, so
    // that the check and the storing below work on the same data.
    for (int i = 0; i < lvwPlugins->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvwPlugins->topLevelItem(i);
        rows.push_back(ActionRowValues{row->checkState(0) == Qt::Checked, row->text(kActionColSelection),
                                       row->text(kActionColSequence), row->text(kActionColProtocol), PluginRowTag(row)});
    }
    // Asked only when the check fails; any answer but Yes returns to the window.
    if (!ActionRowsSaveEveryCycle(rows)
        && uiServices().msgBox(TextWith(3083, kLineBreak), vbYesNo | vbQuestion, fkt_SystemGetText(3084)) != vbYes)
        return;

    // The deletion agreed to above happens only now, so a No to the later question could still
    // prevent it.
    if (deleteDevices) {
        sub_DataStartEmptyDeviceList();
        // The empty list is saved at once, and therefore the mark for unsaved changes is cleared
        // after it.
        fkt_FileSaveDevicesIni(QString());
        appState().bDeviceListChanged = false;
    }
    // 3.
    AppSettings& s = appSettings();
    s.bytUseWindowsSock = chkUseWindowsWinsock->isChecked() ? 1 : 0;
    // Stored before takeOver, which sets up both interfaces anew and needs the new port by then.
    s.intPort = chosenPort;
    s.strFootnoteText = txtFootnoteText->text();
    GeneralSettingsTakeActions(rows);
    takeOver();
}

// Stores everything that cmdOk_Click has checked, then applies it in order: fields first, then the
// language, the interfaces and the files, and last the closing of the window.
void frmGeneralSettings::takeOver()
{
    AppSettings& s = appSettings();
    uiServices().setBusyCursor(true);
    // 1. The instrument socket is set up anew at the next Ethernet exchange.
    s.lngIpPort = GeneralSettingsPortValue(txtTcpPort->text(), s.lngIpPort);
    const int adapter = cboNetworkAdapters->currentIndex();
    // Without any adapter the visible list holds only a notice at position 0 and the address list
    // is empty, so the test fails and an empty address is stored.
    s.strNetworkAdapterMac = adapter >= 0 && adapter < cboNetworkAdaptersMacAddress->count()
        ? cboNetworkAdaptersMacAddress->itemText(adapter)
        : QString();
    // Emptying the host and the adapter's address below drops what was set up for the old choice.
    if (Socket* socket = fkt_FormatGetWinsock())
        socket->setRemoteHost(QString());
    commContext().strAdapterIp.clear();
    // 2. Interfaces.
    s.intBaudrate = static_cast<int16_t>(cboBaudrate->currentIndex());
    s.intBlockcheck = static_cast<int16_t>(cboBlockcheck->currentIndex());
    s.intDataformat = static_cast<int16_t>(cboDataFormat->currentIndex());
    // Writes the factor only when the slider was moved. A loaded 1.25 is compared as 13 with 13
    // and stays 1.25.
    if (sliTimeout->value() != qRound(m_loadedTimeoutFactor * 10.0f))
        s.sngTimeoutFactor = static_cast<float>(sliTimeout->value()) / 10.0f;
    s.intSpsBaudrate = static_cast<int16_t>(cboSpsBaudrate->currentIndex());
    s.bytSpsSpontMsg = chkSpontaneousMsg->isChecked() ? 1 : 0;
    // A hidden port box was not checked, so the old port goes along as the value to keep.
    s.lngSpsTcpPort = GeneralSettingsPortValue(txtSpsTcpPort->text(), s.lngSpsTcpPort);
    const int plc = cboSpsPcPort->currentIndex();
    // With nothing chosen in the PLC list the stored port stays.
    if (plc >= 0)
        s.intSpsPort = static_cast<int16_t>(cboSpsPcPortTemp->itemText(plc).toInt());
    // 3. Folders; an empty box gives the folder's default.
    const QString dataBefore = s.strDataDir;
    for (const FolderRowDef& def : kFolderRows) {
        // The boxes are read with outer blanks removed, so a box with nothing but blanks counts as
        // empty.
        const QString typed = findChild<QLineEdit*>(QLatin1String(def.box))->text().trimmed();
        const QString folder = typed.isEmpty() ? SettingsDefaultFolder(QLatin1String(def.section))
                                               : fkt_FileGetAbsPath(typed);
        // The folder is stored as a full path, although the box may show it relative.
        s.*def.folder = folder;
        s.*def.lastFolder = folder;
    }
    // The results store: a new engine, server or line, or (SQLite) a new data folder, starts it anew.
    const AppSettings store = resultStoreSettings();
    // Has to be worked out before the fields are copied below, or both sides would always be
    // equal. The other lines' folders are not among the compared fields.
    const bool storeChanged = store.bytResultStoreEngine != s.bytResultStoreEngine
        || store.strResultStoreHost != s.strResultStoreHost || store.lngResultStorePort != s.lngResultStorePort
        || store.strResultStoreDatabase != s.strResultStoreDatabase || store.strResultStoreUser != s.strResultStoreUser
        || store.strResultStoreSslMode != s.strResultStoreSslMode || store.strResultStoreLine != s.strResultStoreLine
        || store.lngResultStoreKeepMonths != s.lngResultStoreKeepMonths;
    // Copies just the store's fields; the rest of the working copy is left alone.
    s.bytResultStoreEngine = store.bytResultStoreEngine;
    s.strResultStoreHost = store.strResultStoreHost;
    s.lngResultStorePort = store.lngResultStorePort;
    s.strResultStoreDatabase = store.strResultStoreDatabase;
    s.strResultStoreUser = store.strResultStoreUser;
    s.strResultStoreSslMode = store.strResultStoreSslMode;
    s.strResultStoreLine = store.strResultStoreLine;
    s.lngResultStoreKeepMonths = store.lngResultStoreKeepMonths;
    s.arrResultStoreLineFolders = store.arrResultStoreLineFolders;
    // The data folder is compared with the one remembered before the loop, because the loop has
    // already replaced it. The protocol viewer does not start the store, and without a registered
    // hook nothing happens.
    if ((storeChanged || s.strDataDir != dataBefore) && !appState().bProtocolViewer && shellHooks().startResultStore)
        shellHooks().startResultStore(true);
    s.bytNoname = chkSaveUnnamedPrograms->isChecked() ? 1 : 0;
    // 5.
    sub_RegistrySaveSetting(QStringLiteral("MessageTarventisCommunicationCounter"),
                            chkCommunicationCountMessage->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"),
                            chkSettingsChangedMessage->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A list without a choice has position -1, which would become 255 in this unsigned byte; the
    // lower limit turns it into 0.
    s.bytPrecision = static_cast<uint8_t>(std::max(0, cboDecimalPos->currentIndex()));
    s.bytLanguage = static_cast<uint8_t>(std::max(0, cboLanguageProgram->currentIndex()));
    s.bytHelpLanguage = static_cast<uint8_t>(std::max(0, cboLanguageHelp->currentIndex()));
    // 6. User information (a new program password was stored when it was confirmed).
    s.bytUserlevel = static_cast<uint8_t>(sliRegUserlevel->value());
    s.strCompany = txtRegCompany->text();
    s.strUsername = txtRegUsername->text();
    // 7. Presentation and colours.
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineStyle"), QString::number(cboPlotStyle->currentIndex()));
    // The width is stored and not the position: position 1 is written as 2, and loading subtracts
    // the 1 again.
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QString::number(cboLineWidth->currentIndex() + 1));
    // The boxes have the same index as the fields, so hidden colours are written back with the
    // value they were loaded with.
    for (int i = 0; i < colourBoxes.size(); ++i)
        GeneralSettingsColourField(i) = colourBoxes[i]->colourValue();
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopeFillBase"),
                            chkFillEnvelopeBase->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // 8. Curve counts within their bounds (the boxes were checked to hold whole numbers).
    qint64 value = 0;
    GeneralSettingsWholeNumber(txtKurvenScharEinmessen->text(), &value);
    // Out-of-range counts are pulled in without a message: 0 becomes 1 and 50 becomes 20.
    s.intCurveMeasQuantity = GeneralSettingsClamp(value, 1, 20);
    GeneralSettingsWholeNumber(txtKurvenScharMessbetrieb->text(), &value);
    // Stored one higher than shown, and clamped after the addition: 10 gives 11, and 150 gives 151
    // and then 100, which is shown as 99 the next time.
    s.intMeasQuantity = GeneralSettingsClamp(value + 1, 1, 100);
    s.bytManualScale = chkManuellSkalieren->isChecked() ? 1 : 0;
    // The limit comes before the addition, so a list without a choice gives 1 digit; position 3
    // gives 4.
    s.bytSerialNoFormat = static_cast<uint8_t>(std::max(0, cboFormatierungTeileSN->currentIndex()) + 1);
    GeneralSettingsWholeNumber(txtAutostartDelay->text(), &value);
    // checkNumberBoxes has held the value to the 16-bit range, so the cast cannot change it.
    s.intMeasModeDelay = static_cast<int16_t>(value);
    // 9. Backup, printer, disk.
    const int statistic = m_statisticGroup->checkedId();
    // checkedId is -1 when no button is chosen, which is stored as 0, the reset.
    sub_RegistrySaveSetting(QStringLiteral("BackupUploadStatistic"), QString::number(statistic < 0 ? 0 : statistic));
    sub_RegistrySaveSetting(QStringLiteral("BackupUploadTrend"),
                            optUploadTrendFile->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("PrintoutPrinterName"), cboPrinter->currentText());
    s.bytCheckDisk = chkCheckDir->isChecked() ? 1 : 0;
    GeneralSettingsWholeNumber(txtDirQuitSize->text(), &value);
    // Checked against the 32-bit range before, like the warning size below.
    s.lngDiskStop = static_cast<int32_t>(value);
    GeneralSettingsWholeNumber(txtDirWarningSize->text(), &value);
    s.lngDiskWarn = static_cast<int32_t>(value);
    // 10. The new language in the main window at once.
    sub_MainSetLanguage();
    // Needs the language set just before; the device list's view is drawn again after it for the
    // same reason.
    sub_MainLoadMainFormTexts();
    sub_DataRefreshDeviceListView();
    // 11. Both ports anew.
    ShellHooks& hooks = shellHooks();
    // Each hook is tested first, as the shell may not have registered it. The port and baud-rate
    // fields are all stored by now, so the interfaces start with the new values.
    if (hooks.initInterface)
        hooks.initInterface(kTimingTransfer, -1);
    if (hooks.initSpsInterface)
        hooks.initSpsInterface(-1);
    // 12 to 15.
    if (hooks.saveUserSettings)
        hooks.saveUserSettings(-1);
    sub_FileResetPluginCounters();
    // Written after the last field has been set, so the file holds the complete new state.
    if (hooks.saveSettingsIni)
        hooks.saveSettingsIni();
    sub_MainSetReportLanguage();
    // 16.
    uiServices().setBusyCursor(false);
    // Comes last, when nothing in this method needs the controls any more.
    unload();
}

// ---------------------------------------------------------------------------------------------
// The results store

void frmGeneralSettings::loadResultStore()
{
    const AppSettings& s = appSettings();
    // Any stored engine other than 1 is shown as the first choice. Going through setPosition makes
    // sure that the server fields are enabled or disabled even when the position stays the same.
    setPosition(cboResultStoreEngine, s.bytResultStoreEngine == 1 ? 1 : 0);
    txtResultStoreLine->setText(s.strResultStoreLine);
    txtResultStoreHost->setText(s.strResultStoreHost);
    txtResultStorePort->setText(QString::number(s.lngResultStorePort));
    txtResultStoreDatabase->setText(s.strResultStoreDatabase);
    txtResultStoreUser->setText(s.strResultStoreUser);
    // A stored number outside the box's range is brought into it first: 5000 months show as 1200.
    spnResultStoreKeepMonths->setValue(std::clamp<int32_t>(s.lngResultStoreKeepMonths, 0, 1200));
    const int mode = cboResultStoreSslMode->findText(s.strResultStoreSslMode);
    // An unknown mode falls back to "prefer"; without this the list would show no choice and an
    // empty text would be stored.
    cboResultStoreSslMode->setCurrentIndex(mode >= 0 ? mode : cboResultStoreSslMode->findText(QStringLiteral("prefer")));
    labResultStoreCheck->clear();
    // Each cell set below would report a change and make the handler add rows while the list is
    // being filled.
    const QSignalBlocker block(grdResultStoreLines);
    // Going down to no rows first removes the old cells; a direct change of the count would keep
    // those in the rows that remain.
    grdResultStoreLines->setRowCount(0);
    // One row more than there are folders, for the next entry: two folders give three rows.
    grdResultStoreLines->setRowCount(static_cast<int>(s.arrResultStoreLineFolders.size()) + 1);
    int row = 0;
    for (const auto& [line, folder] : s.arrResultStoreLineFolders) {
        grdResultStoreLines->setItem(row, 0, new QTableWidgetItem(line));
        grdResultStoreLines->setItem(row, 1, new QTableWidgetItem(folder));
        ++row;
    }
    // The lines and their folders show whole: the list is as wide as they need (within reason).
    grdResultStoreLines->resizeColumnsToContents();
    // The line's column has room for a line's name also while it is empty.
    const QFontMetrics metrics = grdResultStoreLines->fontMetrics();
    // Wins over the fitted width only when that is smaller, so long names keep their room.
    grdResultStoreLines->setColumnWidth(0, std::max(grdResultStoreLines->columnWidth(0), kStoreLineNameChars * metrics.averageCharWidth()));
    // All columns, the scroll bar and both frame edges together; without the last two a horizontal
    // scroll bar would appear.
    const int needed = grdResultStoreLines->horizontalHeader()->length()
        + grdResultStoreLines->verticalScrollBar()->sizeHint().width() + 2 * grdResultStoreLines->frameWidth();
    // The limit of 900 pixels keeps one very long folder from widening the whole window; beyond it
    // the list scrolls.
    grdResultStoreLines->setMinimumWidth(std::min(needed, 900));
}

AppSettings frmGeneralSettings::resultStoreSettings() const
{
    // Works on a copy, so the connection test can use the values in the window while the stored
    // settings stay untouched. takeOver uses the same method, so both see the same reading of the
    // fields.
    AppSettings s = appSettings();
    s.bytResultStoreEngine = cboResultStoreEngine->currentIndex() == 1 ? 1 : 0;
    s.strResultStoreLine = txtResultStoreLine->text().trimmed();
    s.strResultStoreHost = txtResultStoreHost->text().trimmed();
    // The old port goes along for a text that gives no valid port, as the box is not checked while
    // the store is not on a server.
    s.lngResultStorePort = GeneralSettingsPortValue(txtResultStorePort->text(), s.lngResultStorePort);
    s.strResultStoreDatabase = txtResultStoreDatabase->text().trimmed();
    s.strResultStoreUser = txtResultStoreUser->text().trimmed();
    s.strResultStoreSslMode = cboResultStoreSslMode->currentText();
    s.lngResultStoreKeepMonths = spnResultStoreKeepMonths->value();
    s.arrResultStoreLineFolders.clear();
    // Reads every row including the empty one at the end, which drops out below for lack of a
    // name. A name without a folder is kept with an empty folder.
    for (int row = 0; row < grdResultStoreLines->rowCount(); ++row) {
        const QTableWidgetItem* line = grdResultStoreLines->item(row, 0);
        const QTableWidgetItem* folder = grdResultStoreLines->item(row, 1);
        const QString name = line ? line->text().trimmed() : QString();
        // A row without its line's name names nothing.
        if (!name.isEmpty())
            s.arrResultStoreLineFolders.emplace_back(name, folder ? folder->text().trimmed() : QString());
    }
    return s;
}

void frmGeneralSettings::cboResultStoreEngine_Click()
{
    // Position 1 is the server. The fields are disabled and not hidden, so their contents remain
    // and are stored as well.
    const bool server = cboResultStoreEngine->currentIndex() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{
             labResultStoreHost, txtResultStoreHost, labResultStorePort, txtResultStorePort, labResultStoreDatabase,
             txtResultStoreDatabase, labResultStoreUser, txtResultStoreUser, labResultStoreSslMode,
             cboResultStoreSslMode, labResultStorePassword, cmdResultStoreTest, labResultStoreLines, grdResultStoreLines})
        w->setEnabled(server);
    // An answer still on show would belong to the former engine.
    labResultStoreCheck->clear();
}

void frmGeneralSettings::cmdResultStoreTest_Click()
{
    // One test at a time: the pointer is set while a thread exists and is cleared by the finished
    // handler.
    if (m_storeTest)
        return;
    // Everything the thread needs is copied out of the controls here, because widgets may be used
    // only in the window's own thread.
    const ResultStoreConfig config = ResultStoreConfigOf(resultStoreSettings());
    labResultStoreCheck->setText(TextWith(kTextStoreTesting, ResultStoreShownName(config)));
    cmdResultStoreTest->setEnabled(false);
    // Every wait of the check is bounded by the connection's time-outs; the window stays live meanwhile.
    auto result = std::make_shared<StoreConnectionCheck>();
    // The thread and the handler below share the result through a shared pointer, so it lives as
    // long as either of them needs it.
    m_storeTest = QThread::create([config, result] { *result = CheckStoreConnection(config); });
    // With the window as the context the handler runs in the window's thread, and only after the
    // thread's work is done. It may therefore read the result without a lock and touch the
    // controls.
    connect(m_storeTest, &QThread::finished, this, [this, config, result] {
        // Deleted through the event loop, since the thread object is the sender of the signal
        // being handled.
        m_storeTest->deleteLater();
        m_storeTest = nullptr;
        // The engine may have been changed while the test ran, so the button returns only if the
        // server is still chosen.
        cmdResultStoreTest->setEnabled(cboResultStoreEngine->currentIndex() == 1);
        labResultStoreCheck->setText(StoreConnectionCheckText(config, *result));
    });
    // Started after the connection is made, so a very short test cannot finish unnoticed.
    m_storeTest->start();
}

void frmGeneralSettings::cmdCancel_Click() { unload(); }

void frmGeneralSettings::userClose() { unload(); }

void frmGeneralSettings::cmdHelp_Click()
{
    // Opens the help for the page in front, so each page leads to its own topic.
    sub_FormatShowHelpContext(this, GeneralSettingsHelpContext(SSTab1->currentIndex()));
}

void sub_MainShowGeneralSettings(QWidget* parent)
{
    // The window is created anew for each call, so it always starts from the stored settings.
    ModalDialog<frmGeneralSettings> dialog(DialogOwner(parent));
    dialog.exec();
}

}  // namespace tormelle
