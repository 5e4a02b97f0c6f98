/*
 * Keeps a service session with one instrument: it enters test mode, then polls values and writes
 * changed settings until quitting. The methods that take the technician's changes send nothing;
 * they set marks, and tick() carries the marks out in a fixed order. load() comes first, since it
 * sets the read marks that fill the lists from the instrument. A failed exchange ends the tick at
 * that step through fail(), so later steps wait for the next tick, which begins again from the
 * top.
 */
#include "service/modServiceMenu.h"

#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "records/DeviceSlot.h"
#include "toolbox/modFormatFields.h"

namespace tormelle {

// The position in the list is the number sent and answered, so the entries must keep their order:
// "BERX! 1" stands for "10 V".
QStringList ServiceMenuXRanges() { return {QStringLiteral("5 V"), QStringLiteral("10 V")}; }

QStringList ServiceMenuYRangesDms()
{
    return {QStringLiteral("2,5 mV"), QStringLiteral("5 mV"),   QStringLiteral("10 mV"), QStringLiteral("25 mV"),
            QStringLiteral("50 mV"),  QStringLiteral("100 mV"), QStringLiteral("5 V")};
}

QStringList ServiceMenuYRangesPiezo()
{
    return {QStringLiteral("1 nC"),  QStringLiteral("2 nC"),   QStringLiteral("5 nC"),
            QStringLiteral("10 nC"), QStringLiteral("20 nC"),  QStringLiteral("50 nC"),
            QStringLiteral("100 nC"), QStringLiteral("200 nC"), QStringLiteral("400 nC")};
}

QStringList ServiceMenuSupplies() { return {QStringLiteral("2,5 V"), QStringLiteral("5 V")}; }
QStringList ServiceMenuYTestSources() { return {QStringLiteral("DMS-Simulator"), QStringLiteral("Externe Quelle")}; }
QStringList ServiceMenuOnOff() { return {QStringLiteral("Aus"), QStringLiteral("Ein")}; }

QStringList ServiceMenuLogos()
{
    return {QStringLiteral("OEM (kein Logo)"), QStringLiteral("Quarvel-Logo"), QStringLiteral("Ostvale-Logo")};
}

namespace {

constexpr int kOff = 0;
constexpr int kOn = 1;

QString field(const QString& text, int n, bool numericOnly)
{
    return fkt_FormatExtractSpecParameter(text, static_cast<uint8_t>(n), numericOnly, QStringLiteral(","));
}

// An answered index selects its entry; an answer outside the list keeps the entry.
void selectAnswered(const QString& answer, int entries, int& index)
{
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    if (ok && n >= 0 && n < entries)
        index = n;
}

// A tolerance answer that is a whole number goes into its field; anything else keeps the field.
void takeWholeNumber(const QString& answer, int& value)
{
    bool ok = false;
    const int n = answer.trimmed().toInt(&ok);
    if (ok)
        value = n;
}

}  // namespace

ServiceMenuSession::ServiceMenuSession(int16_t slot, bool piezo) : m_slot(slot) { panel.piezo = piezo; }

bool ServiceMenuSession::query(const QString& text, QString& answer)
{
    return fkt_SerialSendQuery(m_slot, text, answer, kTrue) == kLinkDone;
}

bool ServiceMenuSession::command(const QString& text)
{
    return fkt_SerialSendCommand(m_slot, text, kTrue, kTrue) == kLinkDone;
}

// Raises the error flag but keeps the session running: the caller returns Again, so the next tick
// tries again. Only a tick that reaches its last step clears the flag.
ServiceMenuSession::TickEnd ServiceMenuSession::fail()
{
    panel.deviceError = true;
    return TickEnd::Again;
}

bool ServiceMenuSession::load()
{
    m_marks.readX = m_marks.readY = m_marks.readYTest = m_marks.readSupply = m_marks.readTolerance =
        m_marks.readDeviceType = true;
    m_quit = false;
    if (!command(QStringLiteral("TEST! 1"))) {
        // A failed "TEST! 1" does not end loading if the instrument answers that it is already in
        // test mode.
        QString answer;
        if (!query(QStringLiteral("TEST?"), answer) || answer.trimmed() != QLatin1String("1"))
            return false;
    }
    m_testMode = true;
    return true;
}

bool ServiceMenuSession::requestQuit()
{
    // In test mode the request is left to tick(), which has to get "TEST! 0" accepted first. After
    // the fourth failure a further request returns true, so an instrument that no longer answers
    // cannot keep the window open.
    m_quit = true;
    return !m_testMode || m_exitFailures >= kExitAttempts;
}

void ServiceMenuSession::chooseXRange(int index)
{
    panel.xRange = index;
    // The X step writes before it reads, so both marks are set here and the range is read back in
    // the same tick. The Y range, supply and Y test steps read first and set their read mark
    // themselves when they write.
    m_marks.writeX = m_marks.readX = true;
}

void ServiceMenuSession::chooseYRange(int index)
{
    panel.yRange = index;
    m_marks.writeY = true;
}

void ServiceMenuSession::chooseSupply(int index)
{
    panel.supply = index;
    m_marks.writeSupply = true;
}

void ServiceMenuSession::chooseYTest(int index)
{
    panel.yTest = index;
    m_marks.writeYTest = true;
}

void ServiceMenuSession::changeTolerance(int x, int y)
{
    panel.toleranceX = x;
    panel.toleranceY = y;
    m_marks.writeTolerance = true;
}

void ServiceMenuSession::chooseLogo(int index)
{
    // Logo, clinch and RBD share one write mark, so changing one of them sends all three.
    panel.logo = index;
    m_marks.writeDeviceType = true;
}

void ServiceMenuSession::chooseClinch(int index)
{
    panel.clinch = index;
    // Without the clinch function there is no RBD function.
    if (index == kOff)
        panel.rbd = kOff;
    m_marks.writeDeviceType = true;
}

void ServiceMenuSession::chooseRbd(int index)
{
    panel.rbd = index;
    // The RBD function needs the clinch function.
    if (index == kOn)
        panel.clinch = kOn;
    m_marks.writeDeviceType = true;
}

void ServiceMenuSession::setAlarmLed(bool on)
{
    panel.alarmLed = on;
    m_marks.writeAlarmLed = true;
}

ServiceMenuSession::TickEnd ServiceMenuSession::tick()
{
    // A quit request comes before everything else: no polling and no pending write runs once it is
    // set. A failed "TEST! 0" is counted and tried again on the next tick.
    if (m_quit) {
        if (!command(QStringLiteral("TEST! 0"))) {
            ++m_exitFailures;
            return fail();
        }
        m_testMode = false;
        return TickEnd::Close;
    }

    Marks& m = m_marks;
    QString answer;
    // The answered index is checked against the list in use: nine entries for piezo, seven for
    // DMS, so an answer of 8 is taken only with piezo.
    const int yEntries = static_cast<int>((panel.piezo ? ServiceMenuYRangesPiezo() : ServiceMenuYRangesDms()).size());
    const QString yMnemonic = panel.piezo ? QStringLiteral("PIEY") : QStringLiteral("DMSY");

    // 1, 2: X range
    if (m.writeX) {
        // The mark falls only after the command succeeded, so a failed write is repeated on the
        // next tick.
        if (!command(QStringLiteral("BERX! ") + QString::number(panel.xRange)))
            return fail();
        m.writeX = false;
    }
    if (m.readX) {
        if (!query(QStringLiteral("BERX?"), answer))
            return fail();
        selectAnswered(answer, static_cast<int>(ServiceMenuXRanges().size()), panel.xRange);
        selectAnswered(answer, static_cast<int>(ServiceMenuXRanges().size()), panel.kalXRange);
        m.readX = false;
    }
    // 3: raw values
    if (!query(QStringLiteral("ROHW?"), answer))
        return fail();
    panel.xRawAd = field(answer, 1, true);
    panel.xRawValue = field(answer, 2, true) + QLatin1Char(' ') + field(answer, 3, false);
    panel.yRawAd = field(answer, 4, true);
    panel.yRawValue = field(answer, 5, true) + QLatin1Char(' ') + field(answer, 6, false);
    // 4, 5: Y range
    if (m.readY) {
        if (!query(yMnemonic + QLatin1Char('?'), answer))
            return fail();
        selectAnswered(answer, yEntries, panel.yRange);
        selectAnswered(answer, yEntries, panel.kalYRange);
        m.readY = false;
    }
    if (m.writeY) {
        // The write mark is dropped and the read mark set before sending, so a failed write is not
        // repeated. Either way the next tick that gets here asks the instrument for its range, and
        // the panel follows that answer.
        m.writeY = false;
        m.readY = true;
        if (!command(yMnemonic + QStringLiteral("! ") + QString::number(panel.yRange)))
            return fail();
    }
    // 6: supply voltages
    if (!query(QStringLiteral("UINT?"), answer))
        return fail();
    QString* voltages[] = {&panel.supplyX, &panel.supplyY, &panel.nodeVoltage, &panel.adcZero};
    for (int i = 0; i < 4; ++i)
        *voltages[i] = field(answer, i + 1, true) + QStringLiteral(" V");
    // 7, 8: Y test source
    if (m.readYTest) {
        if (!query(QStringLiteral("POTB?"), answer))
            return fail();
        selectAnswered(answer, static_cast<int>(ServiceMenuYTestSources().size()), panel.yTest);
        m.readYTest = false;
    }
    if (m.writeYTest) {
        m.writeYTest = false;
        m.readYTest = true;
        if (!command(QStringLiteral("POTB! ") + QString::number(panel.yTest)))
            return fail();
    }
    // 9, 10: supply
    if (m.readSupply) {
        if (!query(QStringLiteral("SPEI?"), answer))
            return fail();
        selectAnswered(answer, static_cast<int>(ServiceMenuSupplies().size()), panel.supply);
        m.readSupply = false;
    }
    if (m.writeSupply) {
        m.writeSupply = false;
        m.readSupply = true;
        if (!command(QStringLiteral("SPEI! ") + QString::number(panel.supply)))
            return fail();
    }
    // 11: measured values
    if (!query(QStringLiteral("MESX?"), answer))
        return fail();
    panel.xChannel = answer;
    if (!query(QStringLiteral("MESY?"), answer))
        return fail();
    panel.yChannel = answer;
    // 12, 13: tolerance band widths
    if (m.readTolerance) {
        if (!query(QStringLiteral("TOLX?"), answer))
            return fail();
        takeWholeNumber(answer, panel.toleranceX);
        m.readTolerance = false;
        if (!query(QStringLiteral("TOLY?"), answer))
            return fail();
        takeWholeNumber(answer, panel.toleranceY);
    }
    if (m.writeTolerance) {
        // The second command is sent only if the first succeeded. The mark falls after both, so a
        // failure at "TOLY!" sends "TOLX!" again too.
        if (!command(QStringLiteral("TOLX! ") + QString::number(panel.toleranceX))
            || !command(QStringLiteral("TOLY! ") + QString::number(panel.toleranceY)))
            return fail();
        m.writeTolerance = false;
    }
    // 14: basic calibration. It is loaded once: after "LGRK!" the request is done, whatever
    // "INFO?" gives.
    if (m_calibration) {
        // The callback is optional. onBusy(false) comes before the result is checked, so the
        // window is released after a failure as well.
        if (onBusy)
            onBusy(true);
        const bool loaded = command(QStringLiteral("LGRK!"));
        if (onBusy)
            onBusy(false);
        if (!loaded)
            return fail();
        m_calibration = false;
        if (!query(QStringLiteral("INFO?"), answer))
            return fail();
        // The slot is checked against the list before the serial number is stored, with its spaces
        // removed, so "12 345" becomes "12345".
        if (m_slot >= 0 && m_slot < deviceList().capacity())
            deviceList().slot(m_slot).strSerialNo = field(answer, 2, false).remove(QLatin1Char(' '));
        panel.calibrationDone = true;
    }
    // 15: default initialisation
    if (m_defaultInit) {
        if (!command(QStringLiteral("DEFA!")))
            return fail();
        panel.defaultInitDone = true;
        m_defaultInit = false;
    }
    // 16, 17: device type
    if (m.readDeviceType) {
        if (!query(QStringLiteral("LOGO?"), answer))
            return fail();
        selectAnswered(answer, static_cast<int>(ServiceMenuLogos().size()), panel.logo);
        if (!query(QStringLiteral("CLIN?"), answer))
            return fail();
        selectAnswered(answer, 2, panel.clinch);
        if (!query(QStringLiteral("FRBD?"), answer))
            return fail();
        selectAnswered(answer, 2, panel.rbd);
        m.readDeviceType = false;
    }
    if (m.writeDeviceType) {
        // A failure at any of the three keeps the mark, and the next tick sends the set again from
        // "LOGO!".
        if (!command(QStringLiteral("LOGO! ") + QString::number(panel.logo))
            || !command(QStringLiteral("CLIN! ") + QString::number(panel.clinch))
            || !command(QStringLiteral("FRBD! ") + QString::number(panel.rbd)))
            return fail();
        m.writeDeviceType = false;
    }
    // 18: alarm LED
    if (m.writeAlarmLed) {
        if (!command(QStringLiteral("ALED! ") + (panel.alarmLed ? QLatin1Char('1') : QLatin1Char('0'))))
            return fail();
        m.writeAlarmLed = false;
    }
    // 19: reset switch; a complete tick
    if (!query(QStringLiteral("RESE?"), answer))
        return fail();
    panel.resetSwitch = answer.trimmed() == QLatin1String("1");
    // Reaching this point means that no exchange failed in this tick. The tabs stay enabled from
    // then on, even if a later tick fails.
    panel.tabsEnabled = true;
    panel.deviceError = false;
    return TickEnd::Again;
}

}  // namespace tormelle
