#pragma once
// What all socket objects of the process share: the start-up and clean-up of the socket service
// (counted over the live objects), the one message window that receives every socket notification
// and every host-lookup completion, the routes that hand each such message to the object that owns
// the socket or the lookup, the collection of registered sockets (its first entry creates the
// window, its last removal destroys it), the collection of accepted connections that wait for an
// owner, and the English texts of the socket error numbers.
//
// Qt's socket signals stand in for the window messages of the old socket service: each signal is
// posted to the message window as message 0x801 (socket, event | error << 16), each finished host
// lookup as 0x800 (task, error << 16), and the window routes it to the owner's WndProc.

#include "toolbox/modConvert.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

class CSocketMaster;

inline constexpr int kMsgHostResolved = 0x800;  ///< a host lookup finished
inline constexpr int kMsgSocketNotify = 0x801;  ///< a socket notification

/// Events of a socket notification (low 16 bits of its second parameter).
enum SocketNotifyEvent : int {
    kFdRead = 1,
    kFdWrite = 2,
    kFdAccept = 8,
    kFdConnect = 16,
    kFdClose = 32,
};
inline constexpr int kFdAllEvents = 0x3B;  ///< read, write, accept, connect and close

/// Error numbers of the socket service that the class and its users test for.
enum SocketErrorNumber : int {
    kWsaWouldBlock = 10035,
    kWsaMessageTooLong = 10040,
    kWsaAddressFamily = 10047,
    kWsaAddressInUse = 10048,
    kWsaAddressNotAvailable = 10049,
    kWsaConnectionReset = 10054,
    kWsaTimedOut = 10060,
    kWsaConnectionRefused = 10061,
    kWsaHostNotFound = 11001,
    kWsaNoData = 11004,
};

/// An error that the socket class raises: number, source ("CSocketMaster.RemotePort") and description.
struct SocketError : RuntimeError {
    QString source;  ///< procedure that raised it
};
[[noreturn]] void RaiseSocketError(int number, const QString& source, const QString& description);

/// The text of a socket error number; "Unknown error." for every number without one.
QString WinsockErrorText(int number);

/// The socket trace (the system's debug output): written only while the logging category
/// "tormelle.socket" has debug output on, or a sink is set.
bool SocketTraceOn();
void SocketTrace(const QString& line);
/// Tests collect the trace lines; an empty function removes the sink.
void setSocketTraceSink(std::function<void(const QString&)> sink);

/// Starts the socket service for a new object (counted); answers 0.
int InitiateProcesses();
/// Ends the service with the last object; answers 0.
int FinalizeProcesses();

/// Routes the socket to its owner and, with selectEvents, asks for its notifications; the first
/// registration creates the message window. Answers true; raises error 7 when the window cannot
/// be made.
bool RegisterSocket(int socket, CSocketMaster* owner, bool selectEvents);
/// Removes the socket's route and entry; the last one destroys the window. Never fails.
void UnregisterSocket(int socket);
bool IsSocketRegistered(int socket);

/// Starts an asynchronous lookup of a host name; the owner's lookup block receives the host's
/// first IPv4 address (four bytes, first part first) and its WndProc message 0x800. Answers the
/// task handle, 0 when the lookup could not start.
int StartHostLookup(const QString& hostName, CSocketMaster* owner);
/// Removes the lookup's route: a lookup still running then runs to its end and its answer reaches
/// nobody.
void UnregisterLookup(int task);

/// A new holder object takes the accepted socket and waits for an owner.
void RegisterAccepted(int socket);
bool IsAcceptPending(int socket);
/// Drops the holder's entry (the holder ends unless somebody still holds it).
void UnregisterAccepted(int socket);
/// The holder that waits with the socket (kept alive while the caller holds the pointer).
std::shared_ptr<CSocketMaster> GetAcceptedHolder(int socket);
/// Points the socket's route at another owner; an unknown socket changes nothing.
void ChangeSocketRoute(int socket, CSocketMaster* owner);

/// Posts one message to the message window (dropped when there is none). Used by the platform layer.
void PostSocketMessage(int message, int wParam, int lParam);
/// Hands one message to the message window's router at once (dropped when there is none).
void SendSocketMessage(int message, int wParam, int lParam);

/// What the module holds, for tests and the trace.
struct SocketMasterStatus {
    int instanceCount = 0;          ///< live socket objects
    bool winsockStarted = false;    ///< start-up done and not yet cleaned up
    int startups = 0;               ///< start-ups since the process began
    int cleanups = 0;               ///< clean-ups since the process began
    quintptr messageWindow = 0;     ///< handle of the message window, 0 when there is none
    int windowsCreated = 0;         ///< message windows made since the process began
    bool socketCollection = false;  ///< the collection of registered sockets exists
    bool acceptCollection = false;  ///< the collection of waiting accepted sockets exists
    int socketRoutes = 0;           ///< pairs in the socket route table (free ones included)
    int lookupRoutes = 0;           ///< pairs in the lookup route table (free ones included)
    int unroutedMessages = 0;       ///< messages that found no route and were passed on unhandled
};
SocketMasterStatus socketMasterStatus();

}  // namespace tormelle
