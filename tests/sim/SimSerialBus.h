#pragma once
// The serial bus on a pseudo-terminal: every station on it listens for its bus address. A station
// answers only while the line runs at its own rate and data format.
//
// On the line: a request comes by fast selection (EOT, address, "SR", STX, text, ETX [block check])
// or by separate selection (address, "SR", ENQ -> ACK, then STX, text, ETX [block check]); the
// station answers ACK, or NAK when it refuses; the PC ends with EOT. The answer to a query is
// fetched by polling (address, "PO", ENQ): the station sends its blocks STX text ETX [block check],
// one after each ACK, and EOT after the last one (or EOT alone when it has nothing to send).

#include "SimFrameLog.h"
#include "SimPty.h"
#include "SimStation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>

namespace tormelle::sim {

class SerialBus : public QObject {
    Q_OBJECT
public:
    explicit SerialBus(FrameLog* log, QObject* parent = nullptr);
    ~SerialBus() override;

    bool open(QString* error);
    void close();
    bool isOpen() const { return m_pty.isOpen(); }
    /// Device name of the port the program opens, e.g. "/dev/pts/5".
    QString portName() const { return m_pty.slaveName(); }
    LineSettings lineSettings() const { return m_pty.lineSettings(); }

    void addStation(InstrumentStation* station);
    void removeStation(InstrumentStation* station);
    QList<InstrumentStation*> stations() const;

private:
    struct Pending {
        QList<QByteArray> blocks;
        int delayMs = 0;
        bool silent = false;   ///< the answer never comes: the polling goes unanswered
    };
    struct Sending {
        QPointer<InstrumentStation> station;
        QList<QByteArray> blocks;
        int next = 0;
    };

    void readMaster();
    void process();
    /// End of the frame whose ETX is at `etx`: behind a block-check byte if one follows. -1 while
    /// a block-check byte some station expects may still be on its way (the frame wait runs).
    qsizetype frameEnd(qsizetype etx, bool anyExpectsCheck);
    QList<InstrumentStation*> listeners(int address) const;
    void handleRequest(const QList<InstrumentStation*>& targets, const QByteArray& frame, bool fastSelection);
    void handlePoll(int address);
    void sendNextBlock();
    void write(const QByteArray& bytes, InstrumentStation* station);
    void writeAfter(int delayMs, const QByteArray& bytes, InstrumentStation* station);
    void record(FrameRecord::Direction direction, const QByteArray& bytes, InstrumentStation* station);
    QList<QByteArray> answerBlocks(const InstrumentStation* station, const Exchange& exchange, bool corrupt) const;

    FrameLog* m_log;
    Pty m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<QPointer<InstrumentStation>> m_stations;
    QHash<InstrumentStation*, Pending> m_pending;
    std::optional<Sending> m_sending;
    QList<InstrumentStation*> m_separateSelected;
    QByteArray m_in;
    QTimer m_frameWait;            ///< gives a block-check byte that is still on its way a moment
    bool m_frameWaitExpired = false;
};

}  // namespace tormelle::sim
