#pragma once
// The start-up and shutdown work of the main program that needs no window: the command line, the
// language, the start-up initialisation and the shutdown. Every step runs through ShellHooks, so
// each is done by the area that owns it and tests can watch the order.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// What the command line asks for.
struct CommandLine {
    bool protocolViewer = false;  ///< "protocol" in any letter case and nothing else
    bool autostart = false;       ///< exactly "+": the measurement-mode autostart countdown
};
/// The command line as one text: the arguments after the program, joined by blanks.
QString CommandLineText(const QStringList& arguments);
CommandLine ParseCommandLine(const QString& text);

/// The report generator's language and debug switch, set at start-up and after the general settings
/// dialog's OK; the print jobs take them from here.
struct ReportControlSettings {
    int intLanguage = 1;   ///< 0 German, 1 English
    bool bDebug = false;   ///< debug output of the report generator
};
ReportControlSettings& reportControl();

/// The text offset and help file from [INTERNATIONAL] Language and Help, and Qt's own texts (message-box
/// buttons, file dialogs, key names) in that language.
void sub_MainSetLanguage();
/// The language of Qt's own texts for a language index: "de", "en", "fr" or "it".
QString QtLanguageCode(int languageIndex);
/// The report generator's language: German for language 0, English for every other.
void sub_MainSetReportLanguage();

/// The start-up initialisation (after the splash window), in its fixed order.
void sub_MainInitApplication();
/// The shutdown work (from the main window's unload), in its fixed order.
void sub_MainExitApplication();

/// The PLC lines of start and end: "@1 <product> VORA started." and "@-1 <product> terminated.".
QString PlcStartLine();
QString PlcEndLine();

/// Limit of the message log "Messages.txt" [characters].
inline constexpr int32_t kMessageLogLimit = 1000000;
/// The temporary files the shutdown deletes from the temporary folder.
const QStringList& ExitTempFiles();

}  // namespace tormelle
