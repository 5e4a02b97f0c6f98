#include "link/EthernetLink.h"

namespace tormelle {

namespace {
std::unique_ptr<EthernetLink>& holder()
{
    static std::unique_ptr<EthernetLink> link;
    return link;
}
}  // namespace

EthernetLink* ethernetLink() { return holder().get(); }

void setEthernetLink(std::unique_ptr<EthernetLink> link) { holder() = std::move(link); }

}  // namespace tormelle
