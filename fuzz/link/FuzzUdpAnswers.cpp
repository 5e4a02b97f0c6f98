// Fuzz target over the collection of UDP answers: what the instrument (or anyone who can send to the
// program's port) puts into the receive buffer of an exchange. Byte 0 chooses the exchange (a query
// or a set command's acknowledgement, an identification, the reporting switches), byte 1 the request's
// sequence number; the rest is a series of datagrams, each led by one length byte. A crash, a
// sanitizer report or a broken invariant (abort) is a finding. Invariants: a pass only takes bytes out
// of the buffer; a complete answer joins; every outcome says a result the link knows.

#include "common/FuzzSupport.h"
#include "link/modEthernetAnswer.h"
#include "link/modLinkResults.h"
#include "link/modUdpDatagram.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

void CheckOutcome(const EthernetOutcome& o)
{
    static const int16_t known[] = {kLinkDone, kLinkNothingDone, kLinkFailed, kLinkSelectionError,
                                    kLinkInterfaceUnusable, kLinkBlockCheckError, kLinkProtocolError,
                                    kLinkSelectionTimeout, kLinkTimeout};
    Check(std::find(std::begin(known), std::end(known), o.result) != std::end(known));
    Check(!o.report || !o.reportText.isEmpty());
}

EthernetExchange MakeExchange(uint8_t mode, uint8_t sequence)
{
    static const char* const commands[] = {"INFO?", "IDEN?", "PRG?", "CURV? 1", "STAT?", "XINFO? IDEN?"};
    EthernetExchange x;
    x.command = QString::fromLatin1(commands[(mode >> 1) % 6]);
    x.sentCommand = x.command;
    x.sequence = sequence;
    x.serialNo = QStringLiteral("10000001");
    x.key = ScramblerKeyFor(x.serialNo);
    x.deviceKind = QStringLiteral("TARVENTIS 4720");
    x.masterHostIp = QStringLiteral("7F000001");
    x.reportTimeouts = (mode & 0x10) ? 0 : -1;
    x.multiAnswerOk = (mode & 0x20) ? -1 : 0;
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = fuzz::InitQuietApplication();
    (void)initialised;
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const EthernetExchange exchange = MakeExchange(mode, data[1]);
    EthernetAnswerCollector collector(exchange);
    EthernetAckJudge judge(exchange);
    const bool acknowledgement = mode & 1;
    QByteArray rx;
    size_t at = 2;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        rx.append(reinterpret_cast<const char*>(data) + at + 1, static_cast<qsizetype>(length));
        at += 1 + length;
        const qsizetype before = rx.size();
        if (acknowledgement) {
            const bool decided = judge.TakeReplies(rx);
            Check(decided == judge.Decided());
            Check(rx.size() <= before);
            if (decided) {
                CheckOutcome(judge.Outcome());
                return 0;
            }
        } else {
            collector.TakeReplies(rx);
            Check(rx.size() <= before);
            if (collector.SeveralAnswers()) {
                CheckOutcome(collector.Several());
                return 0;
            }
            if (collector.Complete()) {
                CheckOutcome(collector.Join());
                return 0;
            }
        }
    }
    CheckOutcome(acknowledgement ? judge.TimedOut() : collector.TimedOut());
    return 0;
}
