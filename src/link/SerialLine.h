#pragma once
// The serial bus as the instruments' line: the COM port, the frames of modSerialSend and
// modSerialRead, the bus addresses.

#include "link/LinkTransport.h"

#include <memory>

namespace tormelle {

class SerialExchangeCore;

class SerialLine final : public LinkTransport {
public:
    SerialLine();
    ~SerialLine() override;
    int16_t prepareInterface(int16_t timingMode) override;
    bool keepsPortAcrossTimings() const override;
    double answerTimeout(int16_t timingMode, int16_t baudIndex) const override;
    int16_t sendString(int16_t slot, const QString& command, bool longCommand, int16_t& result) override;
    int16_t readString(int16_t slot, QString& answer) override;
    int16_t writeRaw(const QString& text) override;
    void discardInput() override;
    bool repeatsAnswerTimeouts() const override;
    bool reportsIntoMeasMessages() const override;

    StationAddressing addressing() const override;
    bool sharesStations() const override;
    bool fixedSpeed() const override;
    QString plcStationId(const DeviceSlot& station) const override;
    int16_t findPlcStation(const QString& text) const override;
    QStringList traceStationFields(const DeviceSlot& station) const override;

    bool queryAwaited(int16_t slot) const override;
    int16_t resumeQuery(int16_t slot, QString& answer) override;
    void forgetQueriesAside() override;

    LinkRequestId submit(const LinkRequest& request) override;
    bool cancel(LinkRequestId id) override;
    const LinkOutcome& finishingOutcome() const override;
    /// The exchange core of the bus, made at its first use.
    SerialExchangeCore& core();

private:
    std::unique_ptr<SerialExchangeCore> m_core;
};

/// One exchange of the command layer on the serial bus, waited for on the bus's exchange core: the
/// request (a query, or a set command) with the link's settings as MakeLinkRequest takes them; what
/// its outcome means for the link's state (the last outcome, the refused command, the station's last
/// message), its reports and refusal notes as the frame functions of modSerialSend and modSerialRead
/// give them. Events run while it waits, as in their waits; the exchange counts as under way
/// (LinkExchangeWaiting). The status of fkt_SerialSendString, or of fkt_SerialReadString for a query
/// whose request was taken; the answer (the blocks taken before a failure).
int16_t SerialAwaitExchange(int16_t slot, const QString& command, bool query, QString& answer);

}  // namespace tormelle
