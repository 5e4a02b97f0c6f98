#pragma once
// Looking at a store's server before and beside the driver: whether its name is known, whether
// anything accepts connections at its address and port, and whether it offers the TLS the settings
// require; and the whole check the general settings' "Test connection" runs (can the store be
// written there, and if not, what is wrong in words). These looks do not depend on the language of
// the client library's messages, which the driver's errors are given in. Every call here waits for the
// network (each wait bounded by the server's connection time-out): run it on a thread of its own.

#include "resultstore/ResultStoreEngine.h"

#include <QString>
#include <QStringList>

namespace tormelle {

/// What the look at the server's address found: None when a connection reaches a server that can
/// speak the required TLS (HostNotFound, Refused, NoAnswer or Tls otherwise), with the system's words.
StoreFault LookAtServer(const ResultStoreServer& server, QString* words = nullptr);

/// What "Test connection" found.
struct StoreConnectionCheck {
    StoreFault fault = StoreFault::None;
    QString detail;         ///< the database's words, or the right the user lacks
    int schemaVersion = 0;  ///< the store's schema on the server (0: none yet; the first program makes it)
    QStringList lines;      ///< the lines that have rows there
};

/// Connects as the store would, reads the schema's version and checks the user's rights.
StoreConnectionCheck CheckStoreConnection(const ResultStoreConfig& config);

/// The check's result in words, in the current language: what is wrong, or that the store can be
/// written there (with the schema's state and the lines).
QString StoreConnectionCheckText(const ResultStoreConfig& config, const StoreConnectionCheck& check);

}  // namespace tormelle
