/*
 * Keeps the process-wide header and print-out options as function-local statics, built on first
 * call; a reset assigns over them, so references stay valid.
 */
#include "records/ProtocolHeader.h"

namespace tormelle {

ProtocolHeader& protocolHeader()
{
    static ProtocolHeader header;
    return header;
}

void resetProtocolHeader() { protocolHeader() = ProtocolHeader{}; }

PrintoutOptions& printoutOptions()
{
    static PrintoutOptions options;
    return options;
}

void resetPrintoutOptions() { printoutOptions() = PrintoutOptions{}; }

}  // namespace tormelle
