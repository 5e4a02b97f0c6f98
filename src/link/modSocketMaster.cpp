/*
 * Holds the one process-wide state through which socket notifications and finished host lookups
 * reach the CSocketMaster object that owns them. Registering a first socket makes a message window
 * and hooks it to the router; a message posted or sent to that window is matched by socket or task
 * number in a route table and handed to the owner's WndProc. Removing the last registered socket
 * unhooks and retires the window, which also empties both route tables. Accepted connections wait
 * in a collection of their own that shares ownership of their holder objects, while routes are
 * plain pointers that must be removed or redirected before their owner goes.
 */
#include "link/modSocketMaster.h"

#include "link/CSocketMaster.h"
#include "link/modSocketPlatform.h"

#include <QHostInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

// The category starts at info level, so debug lines stay silent until a logging rule turns them
// on.
Q_LOGGING_CATEGORY(lcSocket, "tormelle.socket", QtInfoMsg)

namespace tormelle {

namespace {

/// The window that receives every notification; while it is hooked its messages go to the router.
class SocketMessageWindow : public QObject {
public:
    explicit SocketMessageWindow(quintptr handle) : m_handle(handle) { setObjectName(QStringLiteral("SOCKET_WINDOW")); }
    quintptr handle() const { return m_handle; }

private:
    quintptr m_handle;
};

// One entry of a route table. Handle -1 with no owner marks a free entry that addRoute may fill
// again.
struct Route {
    int handle = -1;
    CSocketMaster* owner = nullptr;
};

// Nothing here is locked, so the functions of this module belong on the one thread whose event
// loop delivers the messages.
struct ModuleState {
    int instanceCount = 0;
    bool winsockStarted = false;
    bool routerInstalled = false;
    int startups = 0;
    int cleanups = 0;
    SocketMessageWindow* window = nullptr;  ///< the window, while there is one
    SocketMessageWindow* hooked = nullptr;  ///< the window whose messages the router takes
    // Counts up from a value above zero, so that 0 can stand for "no window" in the status.
    quintptr nextWindowHandle = 0x10000;
    int windowsCreated = 0;
    int unrouted = 0;
    std::vector<Route> socketRoutes;
    std::vector<Route> lookupRoutes;
    // Whether the collection exists is itself a state: RegisterSocket makes the window exactly
    // when it finds none here.
    std::optional<QMap<QString, CSocketMaster*>> socketCollection;
    // Shares ownership of the waiting holders, unlike the raw owner pointers in the routes.
    std::optional<QMap<QString, std::shared_ptr<CSocketMaster>>> acceptCollection;
    std::function<void(const QString&)> traceSink;
    /// The context of every host lookup, never destroyed. Qt frees a lookup's answer function only
    /// by calling it: a lookup whose context has gone (or that was aborted) keeps it for good.
    QObject* lookupContext = nullptr;
};

ModuleState& st()
{
    // Never destroyed: socket objects that live until the program ends still find it.
    static auto* s = new ModuleState;
    return *s;
}

QString key(int socket) { return QStringLiteral("S") + QString::number(socket); }

// A free entry is filled before the table grows: with handles 1000, -1, 1002, adding 1003 takes
// the middle entry and the size stays 3. A handle met before a free entry keeps its present owner,
// and the new one is dropped with a warning in the trace.
void addRoute(std::vector<Route>& table, int handle, CSocketMaster* owner, const char* warning)
{
    for (Route& r : table) {
        if (r.handle == -1) {
            r = {handle, owner};
            return;
        }
        if (r.handle == handle) {
            SocketTrace(QString::fromLatin1(warning));
            return;
        }
    }
    table.push_back({handle, owner});
}

// Blanks the entry instead of erasing it, so the table keeps its length and the entry can be used
// again.
void removeRoute(std::vector<Route>& table, int handle)
{
    for (Route& r : table)
        if (r.handle == handle)
            r = {};
}

CSocketMaster* routeOf(const std::vector<Route>& table, int handle)
{
    for (const Route& r : table)
        if (r.handle == handle)
            return r.owner;
    return nullptr;
}

/// Answers 0, or 7 when the window cannot be made.
int CreateWinsockMessageWindow()
{
    ModuleState& s = st();
    s.window = new SocketMessageWindow(s.nextWindowHandle++);
    ++s.windowsCreated;
    SocketTrace(QStringLiteral("OK Created winsock message window ") + QString::number(s.window->handle()));
    return 0;
}

int DestroyWinsockMessageWindow()
{
    ModuleState& s = st();
    if (!s.window) {
        SocketTrace(QStringLiteral("WARNING lngWindowHandle is ZERO"));
        return 0;
    }
    // Read now, because the trace line below still needs the number after the pointer is cleared.
    const quintptr handle = s.window->handle();
    // Messages still queued for the window are dropped with it.
    s.window->deleteLater();
    // Cleared at once although the object lives until the event loop deletes it: from here on new
    // messages find no window, and a new registration can make the next one.
    s.window = nullptr;
    SocketTrace(QStringLiteral("OK Destroyed winsock message window ") + QString::number(handle));
    return 0;
}

bool HookMessageWindow(SocketMessageWindow* window)
{
    ModuleState& s = st();
    if (s.hooked)
        return false;
    s.hooked = window;
    return true;
}

bool UnhookMessageWindow()
{
    ModuleState& s = st();
    if (!s.hooked)
        return false;
    // Lookup routes go together with the socket routes, so a lookup still running when the last
    // socket is unregistered finds no owner for its answer.
    s.socketRoutes.clear();
    s.lookupRoutes.clear();
    s.hooked = nullptr;
    return true;
}

void InstallMessageRouter()
{
    st().routerInstalled = true;
    SocketTrace(QStringLiteral("OK Subclass memory allocated at: ") + QString::number(reinterpret_cast<quintptr>(&st())));
}

void RemoveMessageRouter()
{
    ModuleState& s = st();
    UnhookMessageWindow();
    s.routerInstalled = false;
    // UnhookMessageWindow returns early when nothing is hooked, so the tables are emptied here as
    // well.
    s.socketRoutes.clear();
    s.lookupRoutes.clear();
    SocketTrace(QStringLiteral("OK Freed subclass memory at: ") + QString::number(reinterpret_cast<quintptr>(&st())));
}

/// The router: a message of the hooked window goes to the owner of its socket or lookup; any
/// other message goes on to the window's own handling, which ignores it.
void RouteMessage(SocketMessageWindow* window, int message, int wParam, int lParam)
{
    ModuleState& s = st();
    CSocketMaster* owner = nullptr;
    // A call queued for a retired window may still run before that window is deleted. It no longer
    // matches the hooked one, so it is counted as unrouted and does not reach an owner in the new
    // tables.
    if (window == s.hooked) {
        if (message == kMsgHostResolved)
            owner = routeOf(s.lookupRoutes, wParam);
        else if (message == kMsgSocketNotify)
            owner = routeOf(s.socketRoutes, wParam);
    }
    if (!owner) {
        ++s.unrouted;
        return;
    }
    // Last step on purpose of order: the owner may unregister its socket inside this call, which
    // can clear the tables and retire the window.
    owner->WndProc(window->handle(), message, wParam, lParam);
}

}  // namespace

// Throws a SocketError by value; as it derives from RuntimeError, a handler for that type catches
// it too.
void RaiseSocketError(int number, const QString& source, const QString& description)
{
    SocketError e;
    e.number = number;
    e.description = description;
    e.source = source;
    throw e;
}

QString WinsockErrorText(int number)
{
    switch (number) {
    case 10004: return QStringLiteral("Interrupted function call.");
    case 10013: return QStringLiteral("Permission denied.");
    case 10014: return QStringLiteral("Bad address.");
    case 10022: return QStringLiteral("Invalid argument.");
    case 10024: return QStringLiteral("Too many open files.");
    case 10035: return QStringLiteral("Resource temporarily unavailable.");
    case 10036: return QStringLiteral("Operation now in progress.");
    case 10037: return QStringLiteral("Operation already in progress.");
    case 10038: return QStringLiteral("Socket operation on nonsocket.");
    case 10039: return QStringLiteral("Destination address required.");
    case 10040: return QStringLiteral("Message too long.");
    case 10041: return QStringLiteral("Protocol wrong type for socket.");
    case 10042: return QStringLiteral("Bad protocol option.");
    case 10043: return QStringLiteral("Protocol not supported.");
    case 10044: return QStringLiteral("Socket type not supported.");
    case 10045: return QStringLiteral("Operation not supported.");
    case 10046: return QStringLiteral("Protocol family not supported.");
    case 10047: return QStringLiteral("Address family not supported by protocol family.");
    case 10048: return QStringLiteral("Address already in use.");
    case 10049: return QStringLiteral("Cannot assign requested address.");
    case 10050: return QStringLiteral("Network is down.");
    case 10051: return QStringLiteral("Network is unreachable.");
    case 10052: return QStringLiteral("Network dropped connection on reset.");
    case 10053: return QStringLiteral("Software caused connection abort.");
    case 10054: return QStringLiteral("Connection reset by peer.");
    case 10055: return QStringLiteral("No buffer space available.");
    case 10056: return QStringLiteral("Socket is already connected.");
    case 10057: return QStringLiteral("Socket is not connected.");
    case 10058: return QStringLiteral("Cannot send after socket shutdown.");
    case 10060: return QStringLiteral("Connection timed out.");
    case 10061: return QStringLiteral("Connection refused.");
    case 10065: return QStringLiteral("No route to host.");
    case 10067: return QStringLiteral("Too many processes.");
    case 10091: return QStringLiteral("Network subsystem is unavailable.");
    case 10092: return QStringLiteral("Winsock.dll version out of range.");
    case 10093: return QStringLiteral("Successful WSAStartup not yet performed.");
    case 11001: return QStringLiteral("Host not found.");
    case 11002: return QStringLiteral("Nonauthoritative host not found.");
    case 11003: return QStringLiteral("This is a nonrecoverable error.");
    case 11004: return QStringLiteral("Valid name, no data record of requested type.");
    default: return QStringLiteral("Unknown error.");
    }
}

// SocketTrace receives its line already built, so a caller can ask here first and spare itself the
// formatting.
bool SocketTraceOn()
{
    return st().traceSink || lcSocket().isDebugEnabled();
}

void SocketTrace(const QString& line)
{
    ModuleState& s = st();
    if (s.traceSink)
        s.traceSink(line);
    // Without noquote, Qt would put the text in quotation marks and escape characters in it.
    if (lcSocket().isDebugEnabled())
        qCDebug(lcSocket).noquote() << line;
}

void setSocketTraceSink(std::function<void(const QString&)> sink)
{
    st().traceSink = std::move(sink);
}

int InitiateProcesses()
{
    ModuleState& s = st();
    SocketTrace(QStringLiteral("InitiateProcesses"));
    // Counted before the early return, since FinalizeProcesses lowers the count on every call,
    // whether or not that call ends the service.
    ++s.instanceCount;
    if (s.winsockStarted)
        return 0;
    InstallMessageRouter();
    s.winsockStarted = true;
    ++s.startups;  // Qt's sockets need no start-up of their own; this only keeps the count
    SocketTrace(QStringLiteral("OK Winsock service initiated"));
    return 0;
}

int FinalizeProcesses()
{
    ModuleState& s = st();
    const int before = s.instanceCount;
    --s.instanceCount;
    // The count before lowering decides: going from 2 to 1 leaves the service running, going from
    // 1 to 0 ends it.
    if (!s.winsockStarted || before != 1)
        return 0;
    ++s.cleanups;
    SocketTrace(QStringLiteral("OK Winsock service finalized"));
    RemoveMessageRouter();
    s.winsockStarted = false;
    return 0;
}

bool RegisterSocket(int socket, CSocketMaster* owner, bool selectEvents)
{
    ModuleState& s = st();
    if (!s.socketCollection) {
        s.socketCollection.emplace();
        SocketTrace(QStringLiteral("OK Created socket collection"));
        if (CreateWinsockMessageWindow() != 0)
            RaiseSocketError(kErrOutOfMemory, QStringLiteral("modSocketMaster.RegisterSocket"), RuntimeErrorDescription(kErrOutOfMemory));
        HookMessageWindow(s.window);
    }
    // The route stands before notifications are switched on, so the first one already finds its
    // owner.
    addRoute(s.socketRoutes, socket, owner, "WARNING: Socket already registered!");
    if (selectEvents) {
        const int error = NativeSelectEvents(socket);
        if (error != 0) {
            SocketTrace(QStringLiteral("ERROR trying to register events from socket ") + QString::number(socket));
            // Thrown with the route already added but no entry in the collection. UnregisterSocket
            // clears that route, and retires the window too if no other socket is registered.
            RaiseSocketError(error, QStringLiteral("modSocketMaster.RegisterSocket"), WinsockErrorText(error));
        }
        SocketTrace(QStringLiteral("OK Registered events from socket ") + QString::number(socket));
    }
    // Delivery follows the route table; this collection tells which sockets are registered and how
    // long the window must live. ChangeSocketRoute leaves the pointer stored here as it is.
    s.socketCollection->insert(key(socket), owner);
    return true;
}

void UnregisterSocket(int socket)
{
    ModuleState& s = st();
    removeRoute(s.socketRoutes, socket);
    if (s.socketCollection)
        s.socketCollection->remove(key(socket));
    // With sockets 1000 and 1001 registered, removing 1000 keeps the window and removing 1001 ends
    // it. Unhooking comes first, so the hooked pointer does not outlast the window.
    if (!s.socketCollection || s.socketCollection->isEmpty()) {
        s.socketCollection.reset();
        UnhookMessageWindow();
        DestroyWinsockMessageWindow();
        SocketTrace(QStringLiteral("OK Destroyed socket collection"));
    }
}

bool IsSocketRegistered(int socket)
{
    const ModuleState& s = st();
    return s.socketCollection && s.socketCollection->contains(key(socket));
}

int StartHostLookup(const QString& hostName, CSocketMaster* owner)
{
    ModuleState& s = st();
    // A lookup needs the message window for its answer, so a socket must be registered before one
    // can start.
    if (!s.window)
        return 0;
    // Becomes null when the window is deleted, which may happen before the answer arrives.
    QPointer<SocketMessageWindow> window = s.window;
    if (!s.lookupContext)
        s.lookupContext = new QObject;
    // The answer function needs the task number, but lookupHost returns it only after that
    // function has been handed over. Both share this integer, which is filled in by the time the
    // event loop delivers the answer.
    auto task = std::make_shared<int>(0);
    *task = QHostInfo::lookupHost(hostName, s.lookupContext, [window, task](const QHostInfo& info) {
        int error = 0;
        QHostAddress first;
        // Takes the first IPv4 address in the answer and passes over IPv6 ones.
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                first = a;
                break;
            }
        }
        // An unknown name gives 11001 and any other lookup failure 11003. A lookup that succeeds
        // with IPv6 addresses alone leaves the address null and gives 11004.
        if (info.error() == QHostInfo::HostNotFound)
            error = kWsaHostNotFound;
        else if (info.error() != QHostInfo::NoError)
            error = 11003;
        else if (first.isNull())
            error = kWsaNoData;
        // The owner is looked up now, not remembered from the start, so one that has called
        // UnregisterLookup is not touched. The address is stored before the message is routed, so
        // WndProc can already use it.
        if (CSocketMaster* owner = routeOf(st().lookupRoutes, *task); owner && error == 0)
            owner->StoreHostRecord(first.toIPv4Address());
        // The error travels in the high 16 bits: 11001 becomes 0x2AF90000, and 0 means success.
        if (window)
            RouteMessage(window, kMsgHostResolved, *task, error << 16);
    });
    // The answer does not remove this route; it stays until UnregisterLookup or the unhooking of
    // the window clears it.
    if (*task != 0)
        addRoute(s.lookupRoutes, *task, owner, "WARNING: Async already registered!");
    return *task;
}

void UnregisterLookup(int task)
{
    removeRoute(st().lookupRoutes, task);
}

void RegisterAccepted(int socket)
{
    ModuleState& s = st();
    if (!s.acceptCollection) {
        s.acceptCollection.emplace();
        SocketTrace(QStringLiteral("OK Created accept collection"));
    }
    auto holder = std::make_shared<CSocketMaster>();
    // Runs before the holder enters the collection: IsAcceptPending does not yet count this holder
    // during Accept, and an exception from it leaves no new entry.
    holder->Accept(socket);
    s.acceptCollection->insert(key(socket), holder);
}

bool IsAcceptPending(int socket)
{
    const ModuleState& s = st();
    return s.acceptCollection && s.acceptCollection->contains(key(socket));
}

void UnregisterAccepted(int socket)
{
    ModuleState& s = st();
    if (!s.acceptCollection)
        return;
    // This local pointer keeps the holder alive until the function returns, so its destructor
    // cannot run while the collection is being changed. An unknown socket gives a null pointer.
    std::shared_ptr<CSocketMaster> holder = s.acceptCollection->take(key(socket));
    if (s.acceptCollection->isEmpty()) {
        s.acceptCollection.reset();
        SocketTrace(QStringLiteral("OK Destroyed accept collection"));
    }
}

std::shared_ptr<CSocketMaster> GetAcceptedHolder(int socket)
{
    const ModuleState& s = st();
    if (!s.acceptCollection)
        return {};
    // Null when no holder waits with this socket; otherwise the caller shares ownership, and the
    // holder outlives UnregisterAccepted for as long as the pointer is held.
    return s.acceptCollection->value(key(socket));
}

void ChangeSocketRoute(int socket, CSocketMaster* owner)
{
    // Messages already queued for the socket go to the new owner, because the route is read on
    // delivery and not on posting.
    for (Route& r : st().socketRoutes)
        if (r.handle == socket) {
            r.owner = owner;
            return;
        }
}

void PostSocketMessage(int message, int wParam, int lParam)
{
    SocketMessageWindow* window = st().window;
    if (!window)
        return;
    // The window is the context of the queued call, so Qt discards the call if the window is
    // deleted first and the raw pointer is not used after that. The owner runs later from the
    // event loop, not inside the caller.
    QMetaObject::invokeMethod(
        window, [window, message, wParam, lParam] { RouteMessage(window, message, wParam, lParam); },
        Qt::QueuedConnection);
}

// The owner's WndProc runs before this returns and may close the socket, so the caller must look
// up its socket again afterwards, as onReadable does.
void SendSocketMessage(int message, int wParam, int lParam)
{
    if (SocketMessageWindow* window = st().window)
        RouteMessage(window, message, wParam, lParam);
}

SocketMasterStatus socketMasterStatus()
{
    const ModuleState& s = st();
    SocketMasterStatus r;
    r.instanceCount = s.instanceCount;
    r.winsockStarted = s.winsockStarted;
    r.startups = s.startups;
    r.cleanups = s.cleanups;
    r.messageWindow = s.window ? s.window->handle() : 0;
    r.windowsCreated = s.windowsCreated;
    r.socketCollection = s.socketCollection.has_value();
    r.acceptCollection = s.acceptCollection.has_value();
    // Freed entries still count, so after three sockets are registered and two removed this stays
    // 3 until the window is unhooked.
    r.socketRoutes = static_cast<int>(s.socketRoutes.size());
    r.lookupRoutes = static_cast<int>(s.lookupRoutes.size());
    r.unroutedMessages = s.unrouted;
    return r;
}

}  // namespace tormelle
