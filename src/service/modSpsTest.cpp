/*
 * Runs an input and output test against one slot: it shows the input word as lamps, sends the
 * output switches as a word and polls the measured values. load() reads the starting state, the
 * click methods record what is to be sent, and tick() does the exchange. m_testActive decides
 * whether a click leaves a pending write, so load() must have finished before clicks count. Free
 * functions convert between answers, words and command texts.
 */
#include "service/modSpsTest.h"

#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"

#include <cmath>

namespace tormelle {

namespace {

QString numericField(const QString& text, int n)
{
    return fkt_FormatExtractSpecParameter(text, static_cast<uint8_t>(n), true, QStringLiteral(","));
}

}  // namespace

bool fkt_SpsTestInputWord(const QString& answer, int16_t* word)
{
    // The answer is read as hexadecimal and its bits are kept in a signed word: "FFFF" is stored
    // as -1. "10000", an empty text or one that is not hexadecimal gives false and leaves word
    // untouched.
    bool ok = false;
    const uint value = answer.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return false;
    *word = static_cast<int16_t>(static_cast<uint16_t>(value));
    return true;
}

uint16_t fkt_SpsTestOutputWord(const std::array<bool, kSpsOutputs>& outputs)
{
    // Bit k stands for output k, so outputs 1 and 3 alone give 2 + 8 = 10, which goes out as
    // "SPSO! A".
    uint16_t word = 0;
    for (int k = 0; k < kSpsOutputs; ++k)
        if (outputs[static_cast<size_t>(k)])
            word |= static_cast<uint16_t>(1u << k);
    return word;
}

QString fkt_SpsTestOutputCommand(uint16_t word)
{
    return QStringLiteral("SPSO! ") + QString::number(word, 16).toUpper();
}

double fkt_SpsTestRawValue(const QString& answer, int field)
{
    const QString text = numericField(answer, field);
    // A field that is not numeric counts as 0. With the default rounding mode a half goes to the
    // even neighbour, so 2.5 becomes 2.
    if (!IsNumeric(text))
        return 0;
    return std::nearbyint(CDbl(text));
}

SpsTestSession::SpsTestSession(int16_t slot, bool piezo) : m_slot(slot) { panel.piezo = piezo; }

bool SpsTestSession::query(const QString& text, QString& answer)
{
    return fkt_SerialSendQuery(m_slot, text, answer, kTrue) == kLinkDone;
}

bool SpsTestSession::command(const QString& text)
{
    return fkt_SerialSendCommand(m_slot, text, kTrue, kTrue) == kLinkDone;
}

void SpsTestSession::readTara(const QString& channel, bool& box)
{
    // Only 0 and 1 are states of the box; any other answer leaves it.
    QString answer;
    if (!query(QStringLiteral("TARA? ") + channel, answer))
        return;
    const QString state = answer.trimmed();
    if (state == QLatin1String("0") || state == QLatin1String("1"))
        box = state == QLatin1String("1");
}

void SpsTestSession::load()
{
    m_quitRequest = false;
    readTara(QStringLiteral("X"), panel.taraX);
    if (!panel.piezo)
        readTara(QStringLiteral("Y"), panel.taraY);
    QString answer;
    if (query(QStringLiteral("PRNR?"), answer)) {
        // The program at start is the answer when it is a whole number of one byte; only 0 to 7 are
        // entries of the list.
        bool ok = false;
        const int program = answer.trimmed().toInt(&ok);
        // The two values have different ranges: an answer of 9 is remembered as the program to
        // return to but selects nothing in the list, and 300 gives 0 and -1.
        m_programAtStart = ok && program >= 0 && program <= 255 ? static_cast<uint8_t>(program) : 0;
        panel.program = ok && program >= 0 && program < kSpsPrograms ? program : -1;
    }
    m_testActive = true;
    m_exitAttempts = 0;
}

void SpsTestSession::chooseProgram(int index)
{
    panel.program = index;
    if (m_testActive)
        m_programPending = true;
}

void SpsTestSession::clickTaraX(bool checked)
{
    panel.taraX = checked;
    if (m_testActive)
        m_taraXPending = true;
}

void SpsTestSession::clickTaraY(bool checked)
{
    panel.taraY = checked;
    if (m_testActive)
        m_taraYPending = true;
}

SpsTestSession::TickEnd SpsTestSession::fail()
{
    panel.deviceError = true;
    return TickEnd::Again;
}

SpsTestSession::TickEnd SpsTestSession::tick()
{
    if (m_quitRequest) {
        // Once the allowed number of attempts is used up, "TEST! 0" is no longer sent and the
        // session closes all the same.
        if (m_exitAttempts < kSpsExitAttempts) {
            if (!command(QStringLiteral("TEST! 0"))) {
                ++m_exitAttempts;
                return fail();
            }
        }
        if (panel.resetProgram)
            command(QStringLiteral("PRNR! ") + QString::number(m_programAtStart));
        m_testActive = false;
        return TickEnd::Close;
    }

    if (m_programPending) {
        panel.resetProgramShown = true;
        const int program = panel.program < 0 ? 0 : panel.program;
        if (!command(QStringLiteral("PRNR! ") + QString::number(program)))
            return fail();
        panel.captionProgram = program;
        // Pending tara clicks are dropped, because the boxes are read again after the program
        // change. While m_testActive is false, a click method called during that reading sets no
        // pending write.
        m_programPending = m_taraXPending = m_taraYPending = false;
        m_testActive = false;
        readTara(QStringLiteral("X"), panel.taraX);
        if (!panel.piezo)
            readTara(QStringLiteral("Y"), panel.taraY);
        m_testActive = true;
    }

    QString answer;
    int16_t word = 0;
    if (!query(QStringLiteral("SPSI?"), answer) || !fkt_SpsTestInputWord(answer, &word))
        return fail();
    // Bit k drives lamp k, so an input word of 5 lights lamps 0 and 2 only.
    for (int k = 0; k < kSpsInputLamps; ++k)
        panel.lamps[static_cast<size_t>(k)] = (static_cast<uint16_t>(word) >> k) & 1u;

    if (!command(fkt_SpsTestOutputCommand(fkt_SpsTestOutputWord(panel.outputs))))
        return fail();

    if (m_taraXPending) {
        if (!command(QStringLiteral("TARA! X,") + (panel.taraX ? QLatin1Char('1') : QLatin1Char('0'))))
            return fail();
        m_taraXPending = false;
    }
    if (!panel.piezo && m_taraYPending) {
        if (!command(QStringLiteral("TARA! Y,") + (panel.taraY ? QLatin1Char('1') : QLatin1Char('0'))))
            return fail();
        m_taraYPending = false;
    }

    if (!query(QStringLiteral("MESX?"), answer)) {
        panel.xValue.clear();
        return fail();
    }
    panel.xValue = answer;
    if (!query(QStringLiteral("MESY?"), answer)) {
        panel.yValue.clear();
        return fail();
    }
    panel.yValue = answer;
    if (!query(QStringLiteral("ROHW?"), answer)) {
        panel.yValue.clear();
        return fail();
    }
    const double rawX = fkt_SpsTestRawValue(answer, 1);
    const double rawY = fkt_SpsTestRawValue(answer, 4);
    // The limit itself is still in range; only a value beyond it on either side counts as over.
    panel.xOver = rawX > kSpsRawLimit || rawX < -kSpsRawLimit;
    panel.yOver = rawY > kSpsRawLimit || rawY < -kSpsRawLimit;
    panel.deviceError = false;
    return TickEnd::Again;
}

}  // namespace tormelle
