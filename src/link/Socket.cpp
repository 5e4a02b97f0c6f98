/*
 * Wraps one CSocketMaster as a form control: its events are passed on as the control's own
 * signals, and its stored properties travel to and from a property bag. The byte holder at the end
 * stands apart from the control and keeps an array together with its lower bound.
 */
#include "link/Socket.h"

#include "toolbox/modConvert.h"

namespace tormelle {

Socket::Socket(QObject* parent) : QObject(parent), cmSocket(std::make_unique<CSocketMaster>())
{
    CSocketMaster* s = cmSocket.get();
    connect(s, &CSocketMaster::CloseSckEvent, this, &Socket::CloseSckEvent);
    connect(s, &CSocketMaster::ConnectEvent, this, &Socket::ConnectEvent);
    connect(s, &CSocketMaster::ConnectionRequest, this, &Socket::ConnectionRequest);
    connect(s, &CSocketMaster::DataArrival, this, &Socket::DataArrival);
    connect(s, &CSocketMaster::SendComplete, this, &Socket::SendComplete);
    connect(s, &CSocketMaster::SendProgress, this, &Socket::SendProgress);
    // Description and cancel-display pass by reference, so what the form's handler sets reaches
    // the class.
    connect(s, &CSocketMaster::Error, this,
            [this](int16_t number, QString& description, int32_t scode, const QString& source, const QString& helpFile,
                   int32_t helpContext, bool& cancelDisplay) {
                // The two references point at the emitter's variables and serve only during this
                // call, so a handler that sets them has to be connected directly as well.
                emit Error(number, description, scode, source, helpFile, helpContext, cancelDisplay);
            },
            Qt::DirectConnection);
}

Socket::~Socket() = default;

// A missing entry reads as its default, which matches WriteProperties() leaving defaults out. If a
// setter raises, the properties before it stay set.
void Socket::ReadProperties(const QVariantMap& bag)
{
    setLocalPort(bag.value(QStringLiteral("LocalPort"), 0).toInt());
    setProtocol(bag.value(QStringLiteral("Protocol"), 0).toInt());
    setRemoteHost(bag.value(QStringLiteral("RemoteHost"), QString()).toString());
    setRemotePort(bag.value(QStringLiteral("RemotePort"), 0).toInt());
    setTag(bag.value(QStringLiteral("Tag"), QString()).toString());
}

void Socket::WriteProperties(QVariantMap& bag) const
{
    auto write = [&bag](const char* name, const QVariant& value, const QVariant& defaultValue) {
        if (value != defaultValue)
            bag.insert(QLatin1String(name), value);
        else
            bag.remove(QLatin1String(name));
    };
    write("LocalPort", LocalPort(), 0);
    write("Protocol", Protocol(), 0);
    write("RemoteHost", RemoteHost(), QString());
    write("RemotePort", RemotePort(), 0);
    write("Tag", Tag(), QString());
}

void Socket::Resize(int /*width*/, int /*height*/)
{
    m_width = kFixedSize;
    m_height = kFixedSize;
}

int clsByteDataArray::SetVarValue(const QByteArray& bytes, int lowerBound)
{
    m_bytes = bytes;
    m_lowerBound = lowerBound;
    m_set = true;
    return 0;
}

QByteArray clsByteDataArray::GetVar() const { return m_bytes; }

// Gives the upper bound, not the count: 10 bytes from lower bound 0 give 9, and an empty array
// stored from 1 gives 0.
int16_t clsByteDataArray::GetSize() const
{
    if (!m_set)
        RaiseRuntimeError(kErrSubscript);
    // Summed in 64 bits so the range check sees the true bound: from lower bound 1, 32767 bytes
    // still fit and 32768 overflow.
    const qint64 upper = m_lowerBound + m_bytes.size() - 1;
    if (upper > 32767 || upper < -32768)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(upper);
}

}  // namespace tormelle
