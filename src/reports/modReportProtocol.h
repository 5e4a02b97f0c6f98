#pragma once
// The protocol report: declares on the report control what one measurement protocol prints with the
// template "Protocol.lst" (header, curve data, evaluation windows, envelope and trend, clinch
// thickness, and the description and comment lines of its table). It reads MeasCycleData,
// ProgramModel, ProtocolHeader, PrintoutOptions and the device slot of the current device, and the
// graph picture in imgImage; it changes nothing else.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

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

/// One protocol of a print job: `load` fills the records (MeasCycleData, ProgramModel, ProtocolHeader,
/// PrintoutOptions, the device slot) and puts the curve picture into imgImage, as the viewer that
/// prints it does; false when the protocol cannot be read.
struct ProtocolPrintItem {
    std::function<bool()> load;
    QString filePath;
    QString checksumText;
    QString source;      ///< "P" protocol viewer, "M" measurement-data viewer
    QString editorName;
    QString tester;
};

/// Prints the protocols in one job with the template "Protocol.lst", each on its own page; returns
/// the print job's result (0 success).
int32_t fkt_ReportPrintProtocols(const QList<ProtocolPrintItem>& items, const QString& title,
                                 const QString& destinationValue, QWidget* parent);

/// The 44 variables of the evaluation groups, in the order they are emptied.
extern const char* const kProtocolEvaluationVariables[44];

}  // namespace tormelle
