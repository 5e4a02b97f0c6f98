#pragma once
// The protocol report: declares on the report control what one measurement protocol prints with the
// template "Protocol.lst" (header, curve data, evaluation windows, envelope and trend, clinch
// thickness, and the description and comment lines of its table). It reads MeasCycleData,
// ProgramModel, ProtocolHeader, PrintoutOptions and the device slot of the current device, and the
// graph picture in imgImage; it changes nothing else.

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace tormelle {

class ReportEngine;

/// One call per table line: page 1 declares everything and the description line, page 2 the comment
/// line, any other page an empty line. Returns -1 when the call ran to its end, 0 after a failure
/// (then the finished flag is 1 and the error is reported).
int16_t fkt_ReportPrintProtocol(int32_t pageNumber, int32_t& percentage, int32_t& finished, const QString& filePath,
                                const QString& checksumText, const QString& source, int32_t total, int32_t current,
                                const QString& editorName, const QString& tester);

/// The evaluation groups of page 1, in their order (window, envelope and trend, clinch); each raises
/// the stop of the whole call on a failed definition.
void sub_ReportProtocolWindows(ReportEngine& engine);
void sub_ReportProtocolEnvelopeTrend(ReportEngine& engine);
void sub_ReportProtocolClinch(ReportEngine& engine);

/// Reads the cycle protocol file at path for printing, as the protocol viewer shows a protocol: into
/// MeasCycleData, the program model's windows, envelope, trend and clinch, ProtocolHeader, the note
/// of PrintoutOptions and the program number and name of device slot 0, which becomes the current
/// device; then the windows' extreme points, and the curve drawn into a graph of its own and copied
/// into imgImage. checksumText gets the checksum verdict as the protocol viewer words it (empty when
/// the checksum cannot be computed), creator the file's creator. False, with the reason reported,
/// when the file cannot be read: missing, without program number, a value that is no number, or a
/// check value that is no number.
bool fkt_ReportLoadProtocolFile(const QString& path, QString& checksumText, QString& creator);

/// Prints the protocol files in one job with the template "Protocol.lst", each read by
/// fkt_ReportLoadProtocolFile and printed on its own page as the protocol viewer prints them (source
/// "P", the editor name of PrintoutOptions, the file's creator as tester); the destination is kept
/// in "PrintoutProtocolDestination". Returns the print job's result (0 success); a protocol that
/// cannot be read ends the job after the pages before it and gives kReportProtocolUnreadable (a first
/// one that cannot be read starts no job).
int32_t fkt_ReportPrintProtocols(const QStringList& filePaths, QWidget* parent);

/// Result of fkt_ReportPrintProtocols when a protocol file could not be read.
inline constexpr int32_t kReportProtocolUnreadable = -31;

/// The 44 variables of the evaluation groups, in the order they are emptied.
extern const char* const kProtocolEvaluationVariables[44];

}  // namespace tormelle
