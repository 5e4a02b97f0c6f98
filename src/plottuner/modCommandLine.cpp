#include "plottuner/modCommandLine.h"

#include "plottuner/PlotTunerState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modText.h"

namespace tormelle::plottuner {

namespace {

const QString kLanguageGerman = QStringLiteral("/Language=0");
const QString kRegRoot = QStringLiteral("/RegRoot=");
const QString kHelpFile = QStringLiteral("/HelpFile=");
/// The customer firm's word in the registry root (exact case).
const QString kCustomerWord = QStringLiteral("Ostvale");

}  // namespace

QString PlotTunerCommandLine(const QStringList& arguments) { return arguments.join(QLatin1Char(' ')); }

void sub_MainReadCommandLine(const QString& commandLine)
{
    PlotTunerState& s = plotTunerState();
    s.bytLanguage = commandLine.contains(kLanguageGerman) ? 0 : 1;
    // The main program's texts that PlotTuner says (what is wrong with a file) in its language too.
    intTextOffset() = s.bytLanguage == 0 ? kTextOffsetGerman : kTextOffsetEnglish;

    if (commandLine.contains(kRegRoot)) {
        // The root is the second blank-separated word without its "/RegRoot=", as the main
        // program writes it; a root with a blank in it is therefore cut at the blank.
        const QString word = fkt_FormatExtractSpecParameter(commandLine, 2, false, QStringLiteral(" "));
        const QString root = word.mid(kRegRoot.size());
        s.strRegRoot = QStringLiteral("Software\\") + root;
        s.strRegDevices = s.strRegRoot + QStringLiteral("\\Measmode\\Devices");
        s.strRegDisplay = s.strRegRoot + QStringLiteral("\\Measmode\\Display");
        s.strRegSettings = s.strRegRoot + QStringLiteral("\\Settings");
        s.blnCustomer = s.strRegDevices.contains(kCustomerWord);
        s.bytWindowIcon = s.blnCustomer ? kWindowIconCustomer : kWindowIconMaker;
        // The registry store serves the program root it is given; an empty root leaves the paths
        // outside it ("Software\\Measmode\Devices"), where reads give their defaults.
        if (!root.isEmpty())
            appPaths().strRegRoot = s.strRegRoot;
    }

    const qsizetype help = commandLine.indexOf(kHelpFile);
    if (help >= 0)
        s.strHelpFile = commandLine.mid(help + kHelpFile.size());
    // The help service opens the pages of this file.
    appPaths().strHelpFile = s.strHelpFile;
}

}  // namespace tormelle::plottuner
