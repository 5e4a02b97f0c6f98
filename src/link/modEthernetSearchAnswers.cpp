#include "link/modEthernetSearchAnswers.h"

#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormatAddress.h"

namespace tormelle {

EthernetSearchAnswers& ethernetSearchAnswers()
{
    static EthernetSearchAnswers answers;
    return answers;
}

void resetEthernetSearchAnswers()
{
    ethernetSearchAnswers() = EthernetSearchAnswers();
}

bool IsDiscoveryAnswer(const QByteArray& datagram, qsizetype n)
{
    static const QByteArray mark = QByteArrayLiteral("0,1,");
    static const QByteArray model = QByteArrayLiteral(",0,") + kDiscoveryModel + ',';
    // Every condition is looked at, as the search log shows what each datagram was.
    const bool stx = datagram.contains(STX);
    const bool etx = datagram.contains(ETX);
    const bool hasMark = datagram.contains(mark);
    const bool hasModel = datagram.contains(model);
    const bool busy = datagram.contains("BUSY");
    return (stx && etx && hasMark && hasModel && n > 20) || busy;
}

void sub_EthernetSearchKeepAnswer(const QByteArray& datagram, const QString& senderIp)
{
    EthernetSearchAnswers& a = ethernetSearchAnswers();
    ++a.intAnswerCount;
    if (a.intAnswerCount == 1)
        a.arrAnswer.clear();  // a new search: the holders of the last one are not used again
    a.arrAnswer.resize(a.intAnswerCount);
    a.arrAnswerIp.resize(a.intAnswerCount);
    std::shared_ptr<clsByteDataArray>& holder = a.arrAnswer[a.intAnswerCount - 1];
    if (!holder)
        holder = std::make_shared<clsByteDataArray>();
    holder->SetVarValue(datagram);
    a.arrAnswerIp[a.intAnswerCount - 1] = fkt_FormatIpAddressFixedWidth(senderIp);
}

}  // namespace tormelle
