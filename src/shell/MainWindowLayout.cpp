/*
 * Holds the main window's fixed tables and works out its positions, status texts and captions from
 * plain arguments, without touching a widget. The tables are static locals, built at the first
 * call and handed out by reference for the rest of the run. GroupTable and ToolbarTable name icons
 * by number, and ActionIconOrder has to contain a number for its icon to be found as an action.
 * Status texts and captions are looked up by text number at the time of the call, so no wording is
 * kept here.
 */
#include "shell/MainWindowLayout.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"

namespace tormelle {

const std::array<GroupDef, kGroupCount>& GroupTable()
{
    // Groups with fewer than five items are filled up at the end with {0, 0}. Icon 6 stands under
    // texts 1044 and 1090, so both items mean the same action.
    static const std::array<GroupDef, kGroupCount> table = {{
        {1057, {{{1019, 3}, {1053, 13}, {1042, 14}, {1043, 16}, {1099, 26}}}},
        {1058, {{{1040, 1}, {1041, 2}, {1045, 19}, {1046, 24}, {1035, 17}}}},
        {1059, {{{1003, 4}, {1004, 5}, {1037, 21}, {1036, 22}, {0, 0}}}},
        {1067, {{{1020, 9}, {1044, 6}, {1033, 18}, {0, 0}, {0, 0}}}},
        {1068, {{{1022, 11}, {1021, 10}, {1090, 6}, {0, 0}, {0, 0}}}},
        {1069, {{{1026, 7}, {1028, 20}, {1039, 23}, {0, 0}, {0, 0}}}},
    }};
    return table;
}

const std::vector<int>& ActionIconOrder()
{
    // These are the 22 different icons GroupTable uses; 8, 12, 15, 25, 27 and 28 are left out. A
    // new group item with one of those needs its number here too.
    static const std::vector<int> order = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26};
    return order;
}

const std::vector<ToolbarButtonDef>& ToolbarTable()
{
    // Separators take an index too, which keeps entry n at vector position n − 1. Entry 13 has no
    // key and no icon, like 5, 7 and 11, but carries text 1028.
    static const std::vector<ToolbarButtonDef> table = {
        {1, QStringLiteral("Neu"), 1040, 1},
        {2, QStringLiteral("Öffnen"), 1041, 2},
        {3, QStringLiteral("Download"), 1003, 4},
        {4, QStringLiteral("Upload"), 1004, 5},
        {5, QString(), 0, 0},
        {6, QStringLiteral("Voreinstellungen"), 1019, 3},
        {7, QString(), 0, 0},
        {8, QStringLiteral("Data"), 1022, 11},
        {9, QStringLiteral("Start"), 1021, 10},
        {10, QStringLiteral("ProtocolSearch"), 1090, 6},
        {11, QString(), 0, 0},
        {12, QStringLiteral("Parameterausdruck"), 1020, 9},
        {13, QString(), 1028, 0},
        {14, QStringLiteral("Info"), 1026, 7},
    };
    return table;
}

GroupBarPlaces GroupBarPlacesFor(int group, double barHeight, double barTop, double buttonHeight, double panelHeight)
{
    GroupBarPlaces places;
    for (int k = 1; k <= kGroupCount; ++k) {
        // With the designed bar and group 2, buttons 1 and 2 get 150 and 540, button 3 gets 6735 −
        // 60 − 4 × 375 = 5175 and button 6 gets 6300. The 7 is kGroupCount + 1 and must follow it.
        places.buttonTop[k - 1] = k <= group ? 150 + 390 * (k - 1) : barHeight + barTop - (7 - k) * buttonHeight;
    }
    // Clamped for the array access below: group 0 leaves all buttons at the lower edge and still
    // puts the panels under button 1.
    const int selected = group < 1 ? 1 : (group > kGroupCount ? kGroupCount : group);
    double top = places.buttonTop[selected - 1] + buttonHeight;
    for (int n = 0; n < kItemCount; ++n) {
        places.panelTop[n] = top;
        top += panelHeight;
    }
    return places;
}

ItemPlaces ItemPlacesFor(double panelTop, double panelHeight, double textHeight, double panelLeft, double panelWidth,
                         double iconSize)
{
    ItemPlaces places;
    places.textTop = panelTop + panelHeight - textHeight;
    // Two thirds of the height left free go above the icon: panel top 915, height 850 and text
    // height 250 give textTop 1515, 360 free and iconTop 1155.
    places.iconTop = (places.textTop - panelTop - iconSize) / 1.5 + panelTop;
    places.iconLeft = (panelLeft + panelWidth) / 2 - iconSize / 2;
    return places;
}

ResizeDecision ResizeDecisionFor(double width, double height, bool maximized)
{
    // Tested before the maximised flag, so a tiny size is left alone in either state.
    if (width < 3000 || height < 500)
        return ResizeDecision::LeaveAlone;
    if (!maximized && (width < kMainMinWidth || height < kMainMinHeight))
        return ResizeDecision::SetToMinimum;
    return ResizeDecision::LayOut;
}

std::vector<ResizePlace> ResizeLayoutFor(double dW, double dH)
{
    // The numbers are the places at the minimum size: dW = 0 gives them back, dW = 945 widens
    // fraFrame1 to 9360. A −1 gets no difference added, or it would lose its meaning.
    return {
        {"fraFrame1", {-1, -1, 8415 + dW, 6195 + dH}},
        {"fraFrame2", {-1, -1, 8415 + dW, -1}},
        {"frmOutlook", {-1, -1, -1, 6735 + dH}},
        {"lvwDeviceList", {-1, -1, 7935 + dW, 4335 + dH}},
        {"rtfText", {-1, -1, 7935 + dW, 4680 + dH}},
        {"cmdSearchDevices", {8820 + dW, 5625 + dH, -1, -1}},
        {"cmdDownload", {6780 + dW, 5625 + dH, -1, -1}},
        {"cmdParameterize", {4740 + dW, 5625 + dH, -1, -1}},
        {"cmdProperties", {240 + dW, 5145 + dH, -1, -1}},
        {"cmdSetupDeviceGroup", {-1, 4800 + dH, 7935 + dW, -1}},
        {"prgProgressBar", {2700 + dW, 5625 + dH, -1, -1}},
        {"txtInfoText", {-1, 6025 + dH, -1, -1}},
    };
}

QString MainStatusText(int rowCount, bool sharedStations, int reservedCount, bool countdownRunning, int countdown)
{
    if (rowCount <= 0)
        return fkt_SystemGetText(7272);
    if (sharedStations) {
        if (reservedCount > 0)
            return FormatInsertParam(FormatInsertParam(fkt_SystemGetText(7270), fkt_SystemGetText(7262)),
                                     QString::number(reservedCount));
        return FormatInsertParam(fkt_SystemGetText(7270), fkt_SystemGetText(7263));
    }
    // Reached for unshared lines only, so a running countdown does not show where stations are
    // shared.
    if (countdownRunning)
        return TextWith(7693, QString::number(countdown));
    return fkt_SystemGetText(7271);
}

QString MainDeviceCountText(int rowCount)
{
    return QString::number(rowCount) + QLatin1Char(' ') + fkt_SystemGetText(7663);
}

QString DeviceGroupButtonCaption(bool groupActive, int memberCount)
{
    QString caption = fkt_SystemGetText(7690) + QStringLiteral(": ")
        + fkt_FormatConvertExpressionToEnglish(groupActive ? QStringLiteral("EIN") : QStringLiteral("AUS"));
    if (memberCount > 0)
        caption += QLatin1Char(' ') + TextWith(7691, QString::number(memberCount));
    return caption;
}

QString ReadMeFileName(int language)
{
    switch (language) {
    case 0: return QStringLiteral("LiesMich.txt");
    case 1: return QStringLiteral("ReadMe.txt");
    case 2: return QStringLiteral("Lisezmoi.txt");
    case 3: return QStringLiteral("Leggimi.txt");
    default: return {};
    }
}

QString DeviceListToolTip(bool fixedSpeed, int baudIndex, int rowCount)
{
    if (!fixedSpeed && baudIndex <= 5 && rowCount > 0)
        return TextWith(1095, appPaths().strDeviceKind);
    return {};
}

QString ButtonTipText(const QString& buttonName)
{
    if (buttonName == QLatin1String("cmdDownload"))
        return fkt_SystemGetText(6350);
    if (buttonName == QLatin1String("cmdParameterize"))
        return fkt_SystemGetText(6351);
    if (buttonName == QLatin1String("cmdProperties"))
        return fkt_SystemGetText(6352);
    if (buttonName == QLatin1String("cmdSearchDevices"))
        return TextWith(6354, appPaths().strDeviceKind) + kLineBreak + fkt_SystemGetText(6355);
    return {};
}

}  // namespace tormelle
