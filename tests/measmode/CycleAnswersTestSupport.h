#pragma once
// The answers the parser tests take apart: what a simulated station answers to a query, asked
// directly (no line between), so that every case is a real answer of the instrument's model.

#include "InstrumentSimulator.h"

#include <QString>

namespace tormelle::test {

/// The station's answer to the query; a query it refuses or does not answer gives "<refused>".
inline QString SimAnswer(sim::InstrumentStation& station, const char* query)
{
    const sim::Exchange e = station.execute(QByteArray(query), QStringLiteral("127.0.0.1"));
    return e.kind == sim::Exchange::Answer ? QString::fromLatin1(e.text) : QStringLiteral("<refused>");
}

}  // namespace tormelle::test
