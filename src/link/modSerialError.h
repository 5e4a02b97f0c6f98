#pragma once
// The program-wide error reporter: every error trap and every failure of the instrument link ends here.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Reports one failure. A time-out report (231) of an Ethernet query that has attempts left stays
/// silent. Otherwise: while the measurement window is open an Ethernet failure becomes a
/// measurement message and a serial one is dropped; where nobody began what runs
/// (fkt_SystemIsUnattended) the text of the box becomes a notice; else a warning box by number (the port texts
/// name the instrument port's COM number, or the PLC port's when plcFlag is non-zero). Then EOT
/// goes to the instrument's serial port, so that a broken exchange is ended.
void sub_SerialShowError(const QString& message, int32_t number, int16_t plcFlag);

/// While it lives, the link's failures are the caller's to report: the reporter (and the link's
/// measurement messages of refused commands) only trace them, and EOT still ends a broken serial
/// exchange. The start of measurement mode says itself, in words, which station and command failed.
class LinkReportsToCaller {
public:
    LinkReportsToCaller();
    ~LinkReportsToCaller();
    LinkReportsToCaller(const LinkReportsToCaller&) = delete;
    LinkReportsToCaller& operator=(const LinkReportsToCaller&) = delete;
    /// Whether one lives.
    static bool active();

private:
    bool m_outer;
};

/// The box the reporter shows for a number: caption and text. The text says in words what happened
/// (the report's own words, or the port's trouble for its numbers); the number is the detail of its
/// last line ("Error code: 231").
struct SerialErrorBox {
    QString caption;
    QString text;
};
SerialErrorBox SerialErrorBoxFor(const QString& message, int32_t number, int comNumber);

}  // namespace tormelle
