/*
 * Carries the station list and the chart layout between the registry store and the window.
 * fkt_RegistryLoadStations creates the rows with their kind icons; fkt_RegistryLoadLayout must
 * follow, because it replaces the icons of placed rows with field badges and fills the fields.
 * fkt_RegistrySaveLayout turns the row icons back into positions. Stored numbers go through
 * ReadNumber, which falls back to a default and collects what it could not use in one shared list.
 * sub_RegistryForgetUnusableValues empties that list before the loads, and
 * sub_RegistryTellUnusableValues shows it after them.
 */
#include "plottuner/modLayoutStore.h"

#include "plottuner/PlotTunerPictures.h"
#include "plottuner/PlotTunerState.h"
#include "plottuner/frmMain.h"
#include "plottuner/modPositions.h"
#include "plottuner/modResText.h"
#include "settings/modFileCheck.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modToolsUi.h"

#include <QCheckBox>
#include <QDir>
#include <QSettings>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace tormelle::plottuner {

namespace {

const QString kSetting0 = QStringLiteral("\\Setting0");

/// Most values the box lists; it counts the rest.
constexpr qsizetype kListedValuesMax = 12;

/// The store's values that the loads could not use, each once, as the box names them.
QStringList& unusableValues()
{
    static QStringList lines;
    return lines;
}

/// A whole number from low to high. A missing value gives the default; so does a value that is no
/// whole number or lies outside the range, and the box of the start names that one.
int32_t ReadNumber(const QString& subkey, const QString& valueName, int32_t defaultValue,
                   int32_t low = std::numeric_limits<int32_t>::min(), int32_t high = std::numeric_limits<int32_t>::max())
{
    int32_t value = defaultValue;
    // The default has to lie between low and high itself, or a missing value would be reported as
    // unusable.
    if (RegistryTryReadLong(kHkeyCurrentUser, subkey, valueName, defaultValue, &value) && value >= low && value <= high)
        return value;
    const auto [section, key] = RegistryStoreEntryName(subkey, valueName);
    const QString stored = fkt_RegistryReadString(kHkeyCurrentUser, subkey, valueName, QString());
    const QString line = IniFillText(ResText(kResNoWholeNumber), {section, key, IniValueShown(stored),
                                                                  QString::number(low), QString::number(high)});
    // Both loads read Count, so a bad one would otherwise be listed twice.
    if (!unusableValues().contains(line))
        unusableValues() << line;
    return defaultValue;
}

QString ReadText(const QString& subkey, const QString& valueName)
{
    return fkt_RegistryReadString(kHkeyCurrentUser, subkey, valueName, QString());
}

void SetColumnWidth(QTreeWidget* list, int column, int width) { sub_ToolsListViewAutoSize(list, column, width); }

}  // namespace

// The second number of "12,5,7" is 5, which has the bit of value 4, so the result is kIconVariant;
// with 3 it is kIconStation. The number is checked before the edition, so a customer station whose
// number is missing or unusable gets kIconStation too.
int StationKindIcon(const QString& hardware, bool customer)
{
    const QString second = fkt_FormatExtractSpecParameter(hardware, 2, true, QStringLiteral(","));
    if (!IsNumeric(second))
        return kIconStation;
    // A fraction is rounded first, halves to the even neighbour: 2.5 counts as 2 and 3.5 as 4.
    const double h = RoundHalfEven(CDbl(second));
    // Converting a double outside the 16-bit range to int16_t would be undefined.
    if (h < std::numeric_limits<int16_t>::min() || h > std::numeric_limits<int16_t>::max())
        return kIconStation;
    if (customer)
        return kIconCustomer;
    return (static_cast<int16_t>(h) & 4) != 0 ? kIconVariant : kIconStation;
}

// Reverses the badge set by fkt_RegistryLoadLayout: field 5 shows kIconFirstBadge + 4 and is
// stored as 5. The values -1 and 0 both read back as no field.
int32_t StationPositionValue(int icon)
{
    if (icon >= kIconFirstBadge && icon <= kIconLastBadge)
        return icon - kIconFirstBadge + 1;
    return icon == kIconStation ? -1 : 0;
}

int16_t fkt_RegistryLoadStations(frmMain& form, QTreeWidget* list)
{
    const PlotTunerState& s = plotTunerState();
    const int32_t n = ReadNumber(s.strRegDevices, QStringLiteral("Count"), 0, 0, kMaxStations);
    const int32_t m = ReadNumber(s.strRegDevices, QStringLiteral("InterfaceMode"), 0);
    const int32_t g = ReadNumber(s.strRegDevices, QStringLiteral("GroupMode"), 0, 0, 1);
    for (int i = 1; i <= n; ++i) {
        const QString key = s.strRegDevices + QLatin1Char('\\') + QString::number(i);
        const QString serial = ReadText(key, QStringLiteral("Serial"));
        if (serial.isEmpty())
            continue;
        auto* row = new QTreeWidgetItem(list);
        // The column constants count from 1, Qt's columns from 0.
        row->setText(kColSerial - 1, serial);
        row->setText(kColAddress - 1, QString::number(ReadNumber(key, QStringLiteral("Address"), 0)));
        if (m == 0)
            row->setText(kColIp - 1, ReadText(key, QStringLiteral("EthernetAddress")));
        row->setText(kColStation - 1, QStringLiteral("Station ") + ReadText(key, QStringLiteral("Caption")));
        if (g == 1)
            row->setText(kColGroup - 1, ReadText(key, QStringLiteral("GroupCaption")));
        row->setText(kColHardware - 1, ReadText(key, QStringLiteral("Hardware")));
        // Row icons are addressed from 1, so the count is the number of the row just added.
        form.setRowIcon(list->topLevelItemCount(), StationKindIcon(row->text(kColHardware - 1), s.blnCustomer));
        list->setCurrentItem(list->topLevelItem(0));
        list->scrollToItem(list->currentItem());
    }
    // Sizing comes before hiding, as it would otherwise open the columns that are set to zero
    // width below.
    sub_ToolsListViewAutoSizeAll(list, kListViewAutoSizeUseHeader);
    if (g == 0)
        SetColumnWidth(list, kColGroup, 0);
    // InterfaceMode 0 shows the IP address, any other value the bus address.
    if (m != 0)
        SetColumnWidth(list, kColIp, 0);
    else
        SetColumnWidth(list, kColAddress, 0);
    SetColumnWidth(list, kColHardware, 0);
    return kVbTrue;
}

int16_t fkt_RegistryLoadLayout(frmMain& form)
{
    PlotTunerState& s = plotTunerState();
    const QString setting0 = s.strRegDisplay + kSetting0;
    // The range 0 to 255 makes the narrowing to eight bits lossless.
    s.bytLayoutMode = static_cast<uint8_t>(ReadNumber(setting0, QStringLiteral("Mode"), 1, 0, 255));
    const int32_t n = ReadNumber(s.strRegDevices, QStringLiteral("Count"), 0, 0, kMaxStations);
    // Only rows that exist and fields 1 to 8 are touched.
    const int32_t rows = std::min<int32_t>(n, form.rowCount());
    for (int i = 1; i <= rows; ++i) {
        // Below 1: on no field.
        const int32_t p = ReadNumber(setting0, QStringLiteral("Device%1").arg(i), 0,
                                     std::numeric_limits<int32_t>::min(), kMaxPosition);
        if (p < 1)
            continue;
        // Read before the badge replaces it below: the kind icon decides which picture the field
        // gets.
        const int icon = form.rowIcon(i);
        // The index is 0 to 7 here: ReadNumber turns a position above 8 into 0, and the test above
        // skips whatever is below 1.
        PictureBox* picture = form.imgStation[static_cast<size_t>(p - 1)];
        if (icon == kIconVariant || icon == kIconStation || icon == kIconCustomer)
            picture->setPicture(form.ImageList1->picture(icon), icon);
        form.setRowIcon(i, kIconFirstBadge + p - 1);
        QLabel* label = form.labStation[static_cast<size_t>(p - 1)];
        label->setText(form.rowFieldCaption(i));
        // The colour marks the field as taken; sub_ToolsCheckPositions looks for it at the end.
        SetBackColor(label, kOleLightGreen);
        form.refreshList();
    }
    form.chkShowScaling->setChecked(ReadNumber(s.strRegDisplay, QStringLiteral("Scaling"), 1, 0, 1) != 0);
    sub_ToolsArrangePositions(form, s.bytLayoutMode);
    sub_ToolsCheckPositions(form);
    return kVbTrue;
}

void sub_RegistryForgetUnusableValues() { unusableValues().clear(); }

void sub_RegistryTellUnusableValues()
{
    const QStringList& lines = unusableValues();
    // An instance that ends at once, because another shows its window, tells nothing.
    if (plotTunerState().lngOtherInstance >= 1)
        return;
    // A store file that could not be read whole (the station list is empty then) is told first.
    QStringList parts;
    if (const QString problem = RegistryStoreProblemToTell(); !problem.isEmpty())
        parts << problem;
    if (!lines.isEmpty()) {
        // With 15 values, 12 are listed and the last line counts the other 3.
        QStringList shown = lines.mid(0, kListedValuesMax);
        if (lines.size() > kListedValuesMax)
            shown << IniFillText(ResText(kResMoreValues), {QString::number(lines.size() - kListedValuesMax)});
        const QString file = QDir::toNativeSeparators(registryStore().fileName());
        parts << IniFillText(ResText(kResUnusableValues), {file}) + kLineBreak + shown.join(kLineBreak);
    }
    if (!parts.isEmpty())
        uiServices().msgBox(parts.join(kLineBreak + kLineBreak), vbOKOnly | vbExclamation, ResText(kResCaption));
}

int16_t fkt_RegistrySaveLayout(frmMain& form)
{
    const PlotTunerState& s = plotTunerState();
    const QString setting0 = s.strRegDisplay + kSetting0;
    // One batch: the store reaches the disk once, with every value, when the batch ends.
    const RegistryWriteBatch batch;
    // Removes entries that the loop below would not overwrite, such as Device5 when only four rows
    // are left.
    sub_RegistryDeleteKey(kHkeyCurrentUser, setting0);
    sub_RegistryWriteLong(kHkeyCurrentUser, setting0, QStringLiteral("Mode"), s.bytLayoutMode);
    // Each row gets a value, placed or not: row 3 with the badge of field 5 writes Device3 = 5.
    for (int k = 1; k <= form.rowCount(); ++k)
        sub_RegistryWriteLong(kHkeyCurrentUser, setting0, QStringLiteral("Device%1").arg(k),
                              StationPositionValue(form.rowIcon(k)));
    sub_RegistryWriteLong(kHkeyCurrentUser, s.strRegDisplay, QStringLiteral("Scaling"),
                          form.chkShowScaling->isChecked() ? 1 : 0);
    sub_RegistryWriteLong(kHkeyCurrentUser, s.strRegSettings, QStringLiteral("MeasMultigraphDisplay"), 1);
    sub_RegistryWriteLong(kHkeyCurrentUser, s.strRegDisplay, QStringLiteral("Changed"), 1);
    return kVbTrue;
}

}  // namespace tormelle::plottuner
