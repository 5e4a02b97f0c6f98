#pragma once
// The answers that the receive handler keeps while the Ethernet search waits for replies to its
// discovery datagram, and the test that tells an instrument's reply from other datagrams.
// (The search window calls this record its discovery replies.)

#include "link/CSocketMaster.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace tormelle {

struct EthernetSearchAnswers {
    int16_t intCollecting = 0;   ///< -1 while the search window waits for answers
    int16_t intAnswerCount = 0;  ///< answers kept
    QList<std::shared_ptr<clsByteDataArray>> arrAnswer;  ///< bytes of each kept datagram (answer k at k - 1)
    QStringList arrAnswerIp;     ///< sender of each, every part written with three figures
};

EthernetSearchAnswers& ethernetSearchAnswers();
void resetEthernetSearchAnswers();

/// The model number that an instrument's discovery reply carries.
inline constexpr const char* kDiscoveryModel = "4720";

/// A datagram of n bytes counts as an answer when it holds STX, ETX, "0,1," and ",0,4720," (each
/// text as one run) and n is above 20, or when it holds "BUSY" anywhere.
bool IsDiscoveryAnswer(const QByteArray& datagram, qsizetype n);

/// Keeps one answer: the count grows, the first answer after a reset starts a new list.
void sub_EthernetSearchKeepAnswer(const QByteArray& datagram, const QString& senderIp);

}  // namespace tormelle
