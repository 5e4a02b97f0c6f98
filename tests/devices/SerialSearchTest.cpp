// The serial searches' combination counter, its count and its attempt record, without a line.

#include "DeviceTestSupport.h"
#include "common/TestSupport.h"

#include "devices/modSerialSearch.h"
#include "records/AppSettings.h"
#include "settings/modProfile.h"
#include "toolbox/modText.h"

#include <QFile>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The settings one step of the search leaves behind. The address comes from the search state, the
// other three from the program settings, and baud is the setting's code (0 to 10 in these tests),
// not a rate in bits per second.
struct Attempt {
    int address;
    int format;
    int baud;
    int blockcheck;
    bool operator==(const Attempt&) const = default;
};

// Stands in the same namespace as Attempt so that the test framework finds it and prints a failed
// comparison in readable form.
std::ostream& operator<<(std::ostream& os, const Attempt& a)
{
    return os << "{" << a.address << "," << a.format << "," << a.baud << "," << a.blockcheck << "}";
}

// Prepares the counter as the extended search does after its dialog.
void StartSearch(bool blockcheck, bool low, bool high, bool format)
{
    // Has to come first, since it would wipe the options set below.
    resetSerialSearch();
    SerialSearch& s = serialSearch();
    s.intSearchOk = -1;
    s.intSearchBlockcheck = blockcheck ? -1 : 0;
    s.intSearchBaudLow = low ? -1 : 0;
    s.intSearchBaudHigh = high ? -1 : 0;
    s.intSearchDataformat = format ? -1 : 0;
    if (!high)
        s.intSearchBaudStep = 5;
}

// The first `count` attempts of the extended search's loop.
QList<Attempt> Attempts(int count)
{
    QList<Attempt> out;
    for (int i = 0; i < count; ++i) {
        // The counter moves before the settings are read, so the first entry is the state after
        // one step and not the starting state. Without options the list therefore begins with
        // address 1.
        SearchNextAttempt();
        const AppSettings& a = appSettings();
        out << Attempt{serialSearch().intSearchAddress, a.intDataformat, a.intBaudrate, a.intBlockcheck};
    }
    return out;
}

}  // namespace

class SerialSearchCounter : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // These are the values an attempt keeps for whatever its search does not vary, for example
        // baud code 5 in a search without rate options.
        appSettings().intBaudrate = 5;
        appSettings().intDataformat = 0;
        appSettings().intBlockcheck = 0;
    }
};

struct CountCase {
    bool bc, low, high, format;
    int32_t count;
};

TEST_F(SerialSearchCounter, CombinationCountFollowsTheOptions)
{
    // Without options the count is 100. Six high rates with two checks each make 1200, five low
    // rates make 500 and seven formats 700. Formats with checks make 1100, because four formats
    // take both checks and three take only one: 100 * (4 * 2 + 3).
    const CountCase cases[] = {
        {true, false, true, false, 1200}, {true, true, true, true, 33000}, {false, false, false, true, 700},
        {false, false, false, false, 100}, {false, true, false, false, 500}, {true, false, false, true, 1100},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(SearchCombinationCount(c.bc, c.low, c.high, c.format), c.count);
    EXPECT_EQ(SearchCombinationsText(1200), Text(6150) + QStringLiteral(" 1200"));
    EXPECT_EQ(SearchTimeText(), Text(6151) + QLatin1Char(' ') + Text(6152));
}

TEST_F(SerialSearchCounter, BlockChecksAndHighRatesTryBothChecksAtEachRate)
{
    StartSearch(true, false, true, false);
    const QList<Attempt> got = Attempts(14);
    // The check changes fastest, then the rate, then the address. Six rates with two checks use up
    // twelve attempts, so the thirteenth is address 1, back at rate code 5 without a check.
    const QList<Attempt> expected = {
        {0, 0, 5, 0},  {0, 0, 5, 1},  {0, 0, 6, 0},  {0, 0, 6, 1}, {0, 0, 7, 0}, {0, 0, 7, 1}, {0, 0, 8, 0},
        {0, 0, 8, 1},  {0, 0, 9, 0},  {0, 0, 9, 1},  {0, 0, 10, 0}, {0, 0, 10, 1}, {1, 0, 5, 0}, {1, 0, 5, 1},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(SerialSearchCounter, LowRatesAloneRunDownFromAddressOne)
{
    StartSearch(false, true, false, false);
    const QList<Attempt> got = Attempts(7);
    // The five low rates run from code 4 down to 0, and the sixth attempt moves on to address 2.
    // Address 0 is not tried at all with these options.
    const QList<Attempt> expected = {
        {1, 0, 4, 0}, {1, 0, 3, 0}, {1, 0, 2, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 4, 0}, {2, 0, 3, 0},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(SerialSearchCounter, LowRatesWithBlockChecksGiveAddressZeroOneAttempt)
{
    StartSearch(true, true, false, false);
    const QList<Attempt> got = Attempts(12);
    // Address 0 gets just this attempt. From address 1 on there are ten for each address, five
    // rates with two checks, which fill entries 1 to 10 and put address 2 at entry 11.
    EXPECT_EQ(got[0], (Attempt{0, 0, 10, 1}));
    EXPECT_EQ(got[1], (Attempt{1, 0, 4, 0}));
    EXPECT_EQ(got[2], (Attempt{1, 0, 4, 1}));
    EXPECT_EQ(got[10], (Attempt{1, 0, 0, 1}));
    EXPECT_EQ(got[11], (Attempt{2, 0, 4, 0}));
}

TEST_F(SerialSearchCounter, FormatsAloneGiveAddressZeroTheFormatsAfterTheFirst)
{
    StartSearch(false, false, false, true);
    const QList<Attempt> got = Attempts(8);
    QList<int> formats;
    for (const Attempt& a : got)
        formats << a.format;
    // The step is made before the first attempt, so address 0 begins at format 1 and has six
    // attempts. Format 0 is first tried at address 1, as the seventh entry.
    EXPECT_EQ(formats, (QList<int>{1, 2, 3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(got[5].address, 0);
    EXPECT_EQ(got[6].address, 1);
}

TEST_F(SerialSearchCounter, SevenDataBitsAreNeverTriedWithABlockCheck)
{
    StartSearch(true, true, true, true);
    // One address takes 11 rates times 11 pairs of format and check, which is 121. Twice that
    // number is enough for address 1 to be complete.
    const QList<Attempt> got = Attempts(121 * 2);
    int perAddress1 = 0;
    for (const Attempt& a : got) {
        // Formats 4 to 6 may appear only with the check off.
        EXPECT_FALSE(a.format >= 4 && a.blockcheck == 1) << a;
        if (a.address == 1)
            ++perAddress1;
    }
    EXPECT_EQ(perAddress1, 121);
}

TEST_F(SerialSearchCounter, NoOptionMovesToTheNextAddressEveryTime)
{
    StartSearch(false, false, false, false);
    const QList<Attempt> got = Attempts(3);
    EXPECT_EQ(got[0], (Attempt{1, 0, 5, 0}));
    EXPECT_EQ(got[2], (Attempt{3, 0, 5, 0}));
}

TEST_F(SerialSearchCounter, AttemptRecordNamesAddressAttemptAndSettings)
{
    StartSearch(true, false, true, false);
    for (int i = 0; i < 3; ++i) {
        // The order matters: the record uses the try number before it is raised. The third round
        // therefore writes "Addresse: 0 - 2" with the third combination, rate code 6 without a
        // check.
        SearchNextAttempt();
        sub_SearchLogAttempt();
        ++serialSearch().lngSearchTries;
    }
    // The default text would show up if the key had not been written.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("SERIAL_TEST"), QStringLiteral("Addresse: 0 - 2"),
                                                QStringLiteral("missing"), SerialTestPath()),
              QStringLiteral("Datenformat: 0  -  Baudrate: 6  -  Blockcheck: 0"));
    EXPECT_TRUE(SerialTestPath().endsWith(QStringLiteral("/SerialTest.txt")));
}

TEST_F(SerialSearchCounter, ExtendedSearchEndsWhenTheDialogIsCancelled)
{
    // An earlier record is laid down first, because a cancelled search must leave it in place.
    const QString path = writeTempFile(QStringLiteral("data/SerialTest.txt"), "[SERIAL_TEST]\r\n");
    // The handler reports the form as shown but sets no search option, which is how a cancelled
    // dialog looks to the search.
    ui->onShowModalForm = [](const QString&, const QString&) { return true; };
    fkt_CommSearchSerialDevicesExtended();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmExtendedSerialSearch"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_TRUE(QFile::exists(path));
}
