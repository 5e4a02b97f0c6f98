#pragma once
// Small text pieces that the link's reports and frames share.

#include <QByteArray>
#include <QString>

namespace tormelle {

/// The one-character text of an ANSI (Windows-1252) code.
QString AnsiChar(int code);
/// CR LF, text 9050 ("Function"), ": '", the procedure's name and "'" — the tail of the link's
/// reports of trapped run-time errors.
QString LinkFunctionTag(const QString& procName);
/// The instrument kind text that fills the reports' placeholders ("TARVENTIS 4720").
QString LinkDeviceKind();

}  // namespace tormelle
