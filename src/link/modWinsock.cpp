/*
 * Owns the two UDP sockets, makes each at its first use and connects both to the same Ethernet
 * link handlers, so reception works alike whichever one the setting picks for sending.
 */
#include "link/modWinsock.h"

#include "link/CSocketMaster.h"
#include "link/modEthernetLink.h"
#include "records/AppSettings.h"

#include <memory>

namespace tormelle {

namespace {

struct Winsocks {
    std::unique_ptr<Socket> winsockNew;
    std::unique_ptr<Socket> winsockOld;
};

Winsocks& winsocks()
{
    static Winsocks w;
    return w;
}

// The protocol is handed over as a stored property, before the caller can use the socket. The
// connections last as long as the socket does.
std::unique_ptr<Socket> MakeInstrumentSocket()
{
    auto socket = std::make_unique<Socket>();
    QVariantMap stored;
    stored.insert(QStringLiteral("Protocol"), CSocketMaster::sckUDPProtocol);
    socket->ReadProperties(stored);
    QObject::connect(socket.get(), &Socket::DataArrival, [](int32_t) { subEthernetSearchDataArrival(); });
    QObject::connect(socket.get(), &Socket::Error,
                     [](int16_t number, QString& description, int32_t, const QString&, const QString&, int32_t, bool&) {
                         subEthernetSocketError(number, description);
                     });
    return socket;
}

}  // namespace

Socket& WinsockNew()
{
    auto& s = winsocks().winsockNew;
    if (!s)
        s = MakeInstrumentSocket();
    return *s;
}

Socket& WinsockOld()
{
    auto& s = winsocks().winsockOld;
    if (!s)
        s = MakeInstrumentSocket();
    return *s;
}

// Reads the setting at each call, so a change counts from the next call on.
Socket* fkt_FormatGetWinsock()
{
    return appSettings().bytUseWindowsSock == 1 ? &WinsockOld() : &WinsockNew();
}

void sub_FormatCloseWinsocks()
{
    WinsockOld().CloseSck();
    WinsockNew().CloseSck();
}

// References and pointers handed out earlier are dead after this; fetch the socket again.
void resetWinsocks()
{
    winsocks().winsockNew.reset();
    winsocks().winsockOld.reset();
}

}  // namespace tormelle
