// What a station knows of the service tools: the PLC input and output words, tare switches, measured
// and raw values, the test mode, the amplifier and calibration settings of the service menu, and the
// commands that reset programs, counters and the calibration. Plain values are parameters (a test
// sets "SPSI", "RESE", "ROHW" … with setParameter); the commands with an effect are here.

#include "SimStation.h"

namespace tormelle::sim {

void InstrumentStation::addServiceParameters()
{
    const QList<QPair<QByteArray, QByteArray>> values = {
        {"SPSI", "0"},     {"SPSO", "0"},       {"TARA X", "0"},   {"TARA Y", "0"},   {"MESX", "0.000"},
        {"MESY", "0.000"}, {"ROHW", "0,0.000,V,0,0.000,mV"},       {"TEST", "0"},     {"PIKZ", "1"},
        {"BERX", "0"},     {"PIEY", "0"},       {"DMSY", "0"},     {"UINT", "2.500,2.500,1.250,0.000"},
        {"POTB", "0"},     {"SPEI", "0"},       {"TOLX", "10"},    {"TOLY", "10"},    {"LOGO", "1"},
        {"ALED", "0"},     {"RESE", "0"},
    };
    for (const auto& [key, value] : values)
        setParameter(key, value);
    // Counters and switches that older station set-ups did not hold yet.
    for (const auto& [key, value] : QList<QPair<QByteArray, QByteArray>>{
             {"TCNT", "0"}, {"FCNT", "0,0,0"}, {"CLIN", "0"}, {"FRBD", "0"}, {"DCNT", "0,0"}, {"HCNT", "0"}}) {
        if (parameter(key).isNull())
            setParameter(key, value);
    }
}

bool InstrumentStation::serviceCommand(const QByteArray& mnemonic, QByteArray args, Exchange* result)
{
    auto done = [&](bool ok) {
        result->kind = ok ? Exchange::Accepted : Exchange::Refused;
        return true;
    };
    if (mnemonic == "MERG") {
        // Piece and not-good counters of the current program set to zero.
        if (args.replace(' ', "") != "0,0")
            return done(false);
        m_piece = 0;
        m_nio = 0;
        return done(true);
    }
    if (mnemonic == "DEFA")
        return done(args.isEmpty());
    if (mnemonic == "DEFP") {
        bool ok = false;
        const int program = args.toInt(&ok);
        return done(ok && program >= 0 && program <= 7);
    }
    if (mnemonic == "LGRK")
        return done(args.isEmpty());
    return false;
}

}  // namespace tormelle::sim
