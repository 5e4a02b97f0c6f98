#include "link/LinkTransport.h"

#include "link/EthernetLine.h"
#include "link/SerialLine.h"
#include "records/AppSettings.h"

namespace tormelle {

LinkTransport& linkTransport()
{
    static SerialLine serial;
    static EthernetLine ethernet;
    if (IsOnEthernet())
        return ethernet;
    return serial;
}

}  // namespace tormelle
