#pragma once
// The reports of the protocol viewers: the protocol list ("ProtocolList.lst": one line per row of
// frmProtocol's lvwProtocols), the protocol curve array ("ProtocolArray.lst": the bundled curves'
// picture and eight information lines from CurveArrayHeader), the group protocol list ("GroupList.lst":
// one line per row of frmGroupProtocol's lvwGroupProtocols) and the group protocol ("GroupProtocol.lst":
// a head about the group protocol and one line per member row of its lvwProtocols). The viewers' print
// jobs call them once per line with a running number; they read the lists by the windows' names.

#include <cstdint>

namespace tormelle {

/// Line `number` (1 first) from row `row` of lvwProtocols; `total` lines in the job; the page text
/// from `page` and `pageCount`. The finished flag is set when the row is not below the total.
int16_t fkt_ReportPrintProtocolList(int32_t& number, int32_t& percentage, int32_t& finished, int32_t row,
                                    int32_t total, int16_t pageCount, int16_t page);

/// Information line `line` (1 to 8) of the curve array of `curveCount` curves; line 4 of protocols
/// from different sources moves the caller's line to 7, so line 8 follows. Finished after line 8.
int16_t fkt_ReportPrintProtocolArray(int32_t& line, int32_t& percentage, int32_t& finished, int32_t curveCount);

/// As fkt_ReportPrintProtocolList over lvwGroupProtocols of frmGroupProtocol.
int16_t fkt_ReportPrintGroupProtocolList(int32_t& number, int32_t& percentage, int32_t& finished, int32_t row,
                                         int32_t total, int16_t pageCount, int16_t page);

/// Member line `member` (row of lvwProtocols) of the group protocol in row `row` of
/// lvwGroupProtocols; `total` group protocols in the job, `page` the page number. Finished at the
/// last member row.
int16_t fkt_ReportPrintGroupProtocol(int32_t& member, int32_t& percentage, int32_t& finished, int32_t total,
                                     int32_t row, int32_t& page);

}  // namespace tormelle
