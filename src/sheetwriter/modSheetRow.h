#pragma once
// One result row of the workbook: which value of the cycle protocol goes into which of the columns
// 0 to 62, as a number, a blank or a text, and the red formats of a not-good cycle.

namespace tormelle {

class SheetProtocol;
class SheetRecordWriter;

/// Writes the cells of the protocol's result row into `row`, column by column.
void SheetWriteResultRow(SheetRecordWriter& writer, const SheetProtocol& protocol, int row);

}  // namespace tormelle
