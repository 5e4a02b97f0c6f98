#include "link/EthernetLink.h"

#include "link/modEthernetLink.h"

namespace tormelle {

namespace {
std::unique_ptr<EthernetLink>& holder()
{
    // The UDP transport is in place from the start; tests may remove or replace it.
    static std::unique_ptr<EthernetLink> link = CreateEthernetTransport();
    return link;
}
}  // namespace

EthernetLink* ethernetLink() { return holder().get(); }

void setEthernetLink(std::unique_ptr<EthernetLink> link) { holder() = std::move(link); }

}  // namespace tormelle
