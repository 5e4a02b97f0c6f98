// The choice of the instrument socket by the socket setting and the closing of both sockets.

#include "link/CSocketMaster.h"
#include "link/modEthernetLink.h"
#include "records/AppSettings.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class Winsocks : public ::testing::Test {
protected:
    // The sockets and the settings outlive a test, so an open socket or a changed setting would
    // reach the next one.
    void TearDown() override
    {
        resetWinsocks();
        resetAppSettings();
    }
};

struct SocketChoice {
    uint8_t setting;
    bool old;
};

}  // namespace

// The addresses are compared, so it must be the very same socket object; 1 alone picks the old
// one.
TEST_F(Winsocks, TheSettingChoosesTheSocketThatCarriesTheTraffic)
{
    const SocketChoice cases[] = {{1, true}, {0, false}, {2, false}, {255, false}};
    for (const SocketChoice& c : cases) {
        appSettings().bytUseWindowsSock = c.setting;
        EXPECT_EQ(fkt_FormatGetWinsock(), c.old ? &WinsockOld() : &WinsockNew()) << int(c.setting);
    }
}

TEST_F(Winsocks, ClosingClosesBothSocketsWhicheverIsInUse)
{
    // Port 0 lets the system pick a free port, so the two cannot collide.
    WinsockOld().Bind(0, QStringLiteral("127.0.0.1"));
    WinsockNew().Bind(0, QStringLiteral("127.0.0.1"));
    // Both must be open first, or the closed state below would prove nothing.
    ASSERT_EQ(WinsockOld().State(), CSocketMaster::sckOpen);
    ASSERT_EQ(WinsockNew().State(), CSocketMaster::sckOpen);
    sub_FormatCloseWinsocks();
    EXPECT_EQ(WinsockOld().State(), CSocketMaster::sckClosed);
    EXPECT_EQ(WinsockNew().State(), CSocketMaster::sckClosed);
}
