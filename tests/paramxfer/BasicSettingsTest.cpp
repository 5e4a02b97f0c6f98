// The instrument's basic settings read from a simulated station and written into it (the commands
// in their order by panel, Profibus and firmware; cancel, refusal and a station that stops
// answering), and the device-settings file (written for each source, supplementing a backup, read
// back with its defaults and the settings' password defaults).

#include "TransferTestSupport.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modProgramRead.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modDownload.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "settings/modPassword.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

const QString kIp = QStringLiteral("127.0.0.2");

// The order is part of the expectation, since the tests compare whole command lists. The eight
// ZUGR? queries stand in the order of the bytZUGR array, so KANAL, the fourth, fills bytZUGR[3].
const QStringList kMenuQueries = {"MPAS?", "UPAS?", "PASP?", "ZUGR? GRUND", "ZUGR? MESSP", "ZUGR? STARE",
                                  "ZUGR? KANAL", "ZUGR? MESSV", "ZUGR? BEWER", "ZUGR? SCHAL", "ZUGR? EINRI",
                                  "LCDK?", "MENU?", "SPRA?", "VESP?", "INGR?", "NIOA?", "PRNR?", "STAN?"};

class BasicSettings : public TransferTest {
protected:
    // The settings and the state of the opened file are shared objects that outlive a test;
    // without the reset, values left by one test could satisfy the checks of the next.
    void SetUp() override
    {
        TransferTest::SetUp();
        resetProgramCommon();
        resetParameterFileState();
    }

    /// A station with operating panel; `profibus` fits the interface.
    int16_t Station(bool profibus, bool panel = true, const QString& firmware = QStringLiteral("201203"))
    {
        return AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("S1"), [&](sim::StationConfig& c) {
            // The second torm field carries two independent bits. The Blackbox bit means that
            // there is no panel, so it is set when panel is false; an instrument with a panel and
            // no Profibus gets 0.
            c.torm = {0, (profibus ? kTormP2Profibus : 0) | (panel ? 0 : kTormP2Blackbox), 12, 1, 0, 0, 0};
            c.version = firmware;
        });
    }

    // The station's command list keeps growing over a test, so the length before the call is noted
    // and the part added by this transfer alone is handed back. Whatever *commands held before is
    // replaced.
    int16_t Run(int16_t (*transfer)(int16_t), int16_t slot, QStringList* commands)
    {
        const qsizetype before = Commands(slot).size();
        const int16_t result = transfer(slot);
        *commands = Commands(slot).mid(before);
        return result;
    }

    // Sets the cancel flag while the transfer is running, at the moment the window counts the
    // given step. The counter goes on from one transfer to the next, so it is set to 0 first. The
    // hook stays installed until the test sets onStep to nullptr.
    void CancelAtStep(int step)
    {
        window->steps = 0;
        window->onStep = [step](int steps) {
            if (steps == step)
                appState().intProgressCancel = -1;
        };
    }

    /// Settings as the dialog would leave them.
    static void Fill(ProgramCommon& c)
    {
        c.strMPAS = QStringLiteral("4711");
        c.strUPAS = QStringLiteral("0815");
        c.bytPASP = 1;
        // Alternating values make a shift by one place visible in the ZUGR commands and keys.
        c.bytZUGR = {1, 0, 1, 0, 1, 0, 1, 0};
        c.bytLCDK = 3;
        c.strSPRA = QStringLiteral("ENGLISCH");
        c.strINGR = QStringLiteral("SMILEY");
        c.strNIOA = QStringLiteral("PROZ");
        // bytPRNR is sent to the instrument as PRNR, but the settings file keeps it under the key
        // ACTIVE_PRGN.
        c.bytPRNR = 5;
        c.strMENU = QStringLiteral("M3");
        c.bytPBAD = 17;
        c.bytPBUE = 1;
        c.strPBIN = QStringLiteral("PRO");
    }
};

TEST_F(BasicSettings, TheReadAsksEveryQueryInOrderAndSwitchesMeasurementBackOn)
{
    const int16_t slot = Station(false);
    // The fixture's own Station(bool, ...) hides the one of the base class. An unqualified
    // Station(slot) would compile, turn the slot into a bool and add another station, so the
    // lookup has to be written with TransferTest::.
    sim::InstrumentStation* s = TransferTest::Station(slot);
    s->setParameter("VESP", "DEUTSCH,ENGLISCH,FRANZOESISCH,ITALIENISCH,SPANISCH,POLSKI");
    s->setParameter("MPAS", "2468");
    s->setParameter("ZUGR KANAL", "1");
    s->setParameter(1, "CLIN", "1");
    QStringList commands;
    ASSERT_EQ(Run(fkt_DataReadBasicSettings, slot, &commands), 1);
    // MEFR! 0 and MEFR! 1 enclose the 19 menu queries and the two firmware-dependent ones, 23
    // commands in all. The window counts 22 steps, so steps and commands aren't the same number.
    QStringList expected = QStringList{"MEFR! 0"} + kMenuQueries + QStringList{"CLIN?", "FRBD?", "MEFR! 1"};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(window->steps, 22);
    EXPECT_EQ(window->barMaximum, kBasicSettingsSteps);
    const ProgramCommon& c = programCommon();
    EXPECT_EQ(c.strMPAS, QStringLiteral("2468"));
    EXPECT_EQ(c.bytZUGR[3], 1);
    EXPECT_EQ(c.strSTAN, QStringLiteral("S1"));
    EXPECT_TRUE(c.strVESP.endsWith(QStringLiteral(",POLSKI")));
    EXPECT_EQ(programModel().CLIN, 1);
    EXPECT_EQ(programModel().FRBD, 1);
    // The flag must be back at 0 after the read, or it would still apply to later commands on the
    // link.
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
    EXPECT_FALSE(window->loaded);

    // With Profibus the four Profibus queries follow FRBD.
    const int16_t pb = AddUdpStation(QStringLiteral("127.0.0.3"), QStringLiteral("20240002"), QStringLiteral("S2"),
                                     [](sim::StationConfig& c) { c.torm = {0, kTormP2Profibus, 12, 1, 0, 0, 0}; });
    // The step counter isn't reset by opening a new transfer, so the second read would otherwise
    // go on counting from 22.
    window->steps = 0;
    ASSERT_EQ(Run(fkt_DataReadBasicSettings, pb, &commands), 1);
    // The part from FRBD? on is compared; the queries before it are covered by the first read.
    EXPECT_EQ(commands.mid(commands.indexOf(QStringLiteral("FRBD?"))),
              (QStringList{"FRBD?", "PBAD?", "PBUE?", "PBIN?", "PINF?", "MEFR! 1"}));
    EXPECT_EQ(window->bar, kBasicSettingsSteps) << "the bar stops at its maximum";
    EXPECT_EQ(programCommon().strPINF, QStringLiteral("1.20,DPV0"));
    EXPECT_EQ(programCommon().bytPBAD, 3);
}

TEST_F(BasicSettings, CancelOrARefusalEndsTheReadWithMeasurementOnButALostLinkSendsNothingMore)
{
    const int16_t slot = Station(false);
    QStringList commands;
    // Step 5 lies well before LCDK?, so that query must be absent, while MEFR! 1 must still be
    // sent because the link works.
    CancelAtStep(5);
    EXPECT_EQ(Run(fkt_DataReadBasicSettings, slot, &commands), kStepCancelled);
    // The hook has to go before the next transfers, or they could be cancelled as well.
    window->onStep = nullptr;
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_FALSE(commands.contains(QStringLiteral("LCDK?")));

    // A query the instrument refuses ends the read; measurement is switched on again.
    TransferTest::Station(slot)->faults().add(FaultRule(FaultKind::Refuse, "LCDK?"));
    // Reading is strict: a refused query ends it, and MENU?, next in the table, is no longer
    // asked. The write below treats a refusal differently and goes on.
    const int16_t refused = Run(fkt_DataReadBasicSettings, slot, &commands);
    EXPECT_NE(refused, 1);
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_FALSE(commands.contains(QStringLiteral("MENU?")));
    TransferTest::Station(slot)->faults().clear();

    TransferTest::Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "SPRA?"));
    EXPECT_EQ(Run(fkt_DataReadBasicSettings, slot, &commands), kLinkTimeout);
    // A command that gets no answer doesn't appear in the station's list, so the last entry is
    // MENU?, the query before SPRA?. That it isn't MEFR! 1 shows that nothing was sent after the
    // timeout.
    EXPECT_EQ(commands.last(), QStringLiteral("MENU?"));
    EXPECT_FALSE(window->loaded);
    TransferTest::Station(slot)->faults().clear();

    // An answer that is no number where a number is held: reported, not read, measurement back on.
    TransferTest::Station(slot)->setParameter("LCDK", "hell");
    // The station did answer, so the result is kLinkFailed and not kLinkTimeout, and the working
    // link is still used to switch measurement on.
    EXPECT_EQ(Run(fkt_DataReadBasicSettings, slot, &commands), kLinkFailed);
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
}

TEST_F(BasicSettings, OldFirmwareSkipsTheQueriesItLacksAndLeavesTheFlagsOff)
{
    // The Profibus interface is fitted on purpose: PINF? is then missing because of the firmware
    // and not because of the hardware.
    const int16_t slot = Station(true, true, QStringLiteral("200301"));
    // The instrument holds CLIN = 1, so the 0 expected below can't have come from it.
    TransferTest::Station(slot)->setParameter(1, "CLIN", "1");
    QStringList commands;
    ASSERT_EQ(Run(fkt_DataReadBasicSettings, slot, &commands), 1);
    for (const char* query : {"VESP?", "CLIN?", "FRBD?", "PINF?"})
        EXPECT_FALSE(commands.contains(QString::fromLatin1(query))) << query;
    EXPECT_TRUE(programCommon().strVESP.isEmpty());
    EXPECT_TRUE(programCommon().strPINF.isEmpty());
    EXPECT_EQ(programModel().CLIN, 0);
    EXPECT_EQ(programModel().FRBD, 0);
}

TEST_F(BasicSettings, TheWriteSendsTheWholeTableByPanelProfibusAndFirmware)
{
    // One instrument and the complete command list it must receive. Panel and Profibus choose
    // blocks of the table; the firmware decides how often PRNR is sent.
    struct Case {
        bool profibus;
        bool panel;
        const char* firmware;
        QStringList expected;
    };
    // These are the values that Fill sets, in sending order. PRNR and MENU aren't part of the
    // block, because an instrument without a panel still gets PRNR.
    const QStringList menu = {"MPAS! 4711", "UPAS! 0815", "PASP! 1", "ZUGR! GRUND,1", "ZUGR! MESSP,0",
                              "ZUGR! STARE,1", "ZUGR! KANAL,0", "ZUGR! MESSV,1", "ZUGR! BEWER,0", "ZUGR! SCHAL,1",
                              "ZUGR! EINRI,0", "LCDK! 3", "SPRA! ENGLISCH", "INGR! SMILEY", "NIOA! PROZ"};
    const QStringList profibus = {"PBAD! 17", "PBUE! 1", "PBIN! PRO"};
    // Firmware 200401 gets PRNR! 5 twice in a row and 200402 once, so the two cases sit on either
    // side of the limit. The last case has no panel: the menu block and MENU are dropped, while
    // PRNR and the Profibus commands remain.
    const QList<Case> cases = {
        {true, true, "201203", QStringList{"MEFR! 0"} + menu + QStringList{"PRNR! 5", "MENU! M3"} + profibus + QStringList{"MEFR! 1"}},
        {false, true, "200401", QStringList{"MEFR! 0"} + menu + QStringList{"PRNR! 5", "PRNR! 5", "MENU! M3", "MEFR! 1"}},
        {false, true, "200402", QStringList{"MEFR! 0"} + menu + QStringList{"PRNR! 5", "MENU! M3", "MEFR! 1"}},
        {true, false, "201203", QStringList{"MEFR! 0", "PRNR! 5"} + profibus + QStringList{"MEFR! 1"}},
    };
    quint8 ip = 2;
    for (const Case& k : cases) {
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.%1").arg(ip), QStringLiteral("2024000%1").arg(ip),
                                           QStringLiteral("S%1").arg(ip), [&](sim::StationConfig& c) {
                                               c.torm = {0, (k.profibus ? kTormP2Profibus : 0) | (k.panel ? 0 : kTormP2Blackbox), 12, 1, 0, 0, 0};
                                               c.version = QString::fromLatin1(k.firmware);
                                           });
        ++ip;
        resetProgramCommon();
        Fill(programCommon());
        window->steps = 0;
        QStringList commands;
        EXPECT_EQ(Run(fkt_DataWriteBasicSettings, slot, &commands), 1) << k.firmware;
        EXPECT_EQ(commands, k.expected) << k.firmware << " panel " << k.panel;
        // The longest list is the first one: 1 + 15 + 2 + 3 + 1 = 22 commands, with at most 21
        // steps counted.
        EXPECT_LE(window->steps, 21);
        // The value is read from the simulated instrument and so shows that the write took effect.
        // Without a panel MENU is never sent, and M1 is what the station held before.
        EXPECT_EQ(TransferTest::Station(slot)->parameter("MENU"), k.panel ? QByteArray("M3") : QByteArray("M1"));
    }
}

TEST_F(BasicSettings, AnEmptyMenuPasswordIsNeverSentAndARefusedCommandIsListed)
{
    const int16_t slot = Station(false);
    Fill(programCommon());
    programCommon().strMPAS.clear();
    TransferTest::Station(slot)->faults().add(FaultRule(FaultKind::Refuse, "LCDK!"));
    QStringList commands;
    // A refused command doesn't fail the write: the result is 1, the remaining commands are sent,
    // and the refusal is listed in the window. A caller that looks at the result alone won't
    // notice it.
    EXPECT_EQ(Run(fkt_DataWriteBasicSettings, slot, &commands), 1);
    // The check is for the bare prefix, so not even an MPAS! with an empty value may be sent.
    // UPAS, which has a value, still goes out.
    EXPECT_TRUE(Starting(commands, QStringLiteral("MPAS")).isEmpty());
    EXPECT_TRUE(commands.contains(QStringLiteral("UPAS! 0815")));
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_TRUE(window->messageText.contains(QStringLiteral("LCDK! 3"))) << window->messageText.toStdString();
    EXPECT_TRUE(window->errorReport) << "the window stays open with the refusal";
}

TEST_F(BasicSettings, CancelEndsTheWriteWithMeasurementOnAndALostLinkEndsItAtOnce)
{
    const int16_t slot = Station(false);
    Fill(programCommon());
    QStringList commands;
    // The cancel comes before LCDK! is reached, and measurement is switched on again as in the
    // read.
    CancelAtStep(6);
    EXPECT_EQ(Run(fkt_DataWriteBasicSettings, slot, &commands), kStepCancelled);
    window->onStep = nullptr;
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_FALSE(commands.contains(QStringLiteral("LCDK! 3")));

    // The rule names the beginning of the command; what is sent is "ZUGR! KANAL,0". The unanswered
    // command isn't listed, so STARE, the one before it, is the last entry.
    TransferTest::Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "ZUGR! KANAL"));
    EXPECT_EQ(Run(fkt_DataWriteBasicSettings, slot, &commands), kLinkTimeout);
    EXPECT_EQ(commands.last(), QStringLiteral("ZUGR! STARE,1"));
    EXPECT_FALSE(commands.contains(QStringLiteral("MEFR! 1")));
    EXPECT_FALSE(window->loaded);
}

// ---- The device-settings file ----

TEST_F(BasicSettings, TheFileHoldsTheMenuBlockOnlyForAPanelInstrumentWithThePasswordsEnciphered)
{
    const int16_t panel = Station(true);
    const int16_t blackbox = AddUdpStation(QStringLiteral("127.0.0.3"), QStringLiteral("20240002"), QStringLiteral("S2"),
                                           [](sim::StationConfig& c) { c.torm = {0, kTormP2Blackbox, 12, 1, 0, 0, 0}; });
    Fill(programCommon());
    // source goes into programModel().intSource and addressed into intCurrentDevice. sourceText is
    // the SOURCE entry expected from the two, empty when the key must be missing, and menu tells
    // whether the panel block is expected.
    struct Case {
        int16_t source;
        int16_t addressed;
        QString sourceText;
        bool menu;
    };
    // A source that is also the addressed station gives SOURCE=-3, whichever slot it is. A new
    // program with -5 addressed gives -5, and it has the menu block although no instrument stands
    // behind it. With -1 addressed the key is left out.
    const QList<Case> cases = {{panel, panel, "-3", true},       {blackbox, blackbox, "-3", false},
                               {kSourceNewProgram, -5, "-5", true}, {panel, -1, QString(), true}};
    int n = 0;
    for (const Case& k : cases) {
        programModel().intSource = k.source;
        commContext().intCurrentDevice = k.addressed;
        // Each case writes a file of its own, because saving into an existing file supplements it
        // and would keep the keys of the case before.
        QString path = ParamPath(QStringLiteral("settings%1.txt").arg(n++));
        ASSERT_EQ(fkt_FileSaveParameterizeFromDialog(path), 1);
        const QList<IniSection> sections = ReadIniSections(readFile(path));
        EXPECT_EQ(SectionNames(sections), (QStringList{"COMMON", "PROFIBUS"}));
        const IniSection* common = FindSection(sections, QStringLiteral("COMMON"));
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(common->value(QStringLiteral("SOURCE")), k.sourceText);
        // value() can't tell an empty entry from a missing one, so the presence of the key is
        // checked separately.
        EXPECT_EQ(common->has(QStringLiteral("SOURCE")), !k.sourceText.isEmpty());
        EXPECT_EQ(common->has(QStringLiteral("MPAS")), k.menu);
        EXPECT_EQ(common->has(QStringLiteral("ZUGR_EINRI")), k.menu);
        // The active program is written for the instrument without a panel too, so it doesn't
        // belong to the menu block.
        EXPECT_EQ(common->value(QStringLiteral("ACTIVE_PRGN")), QStringLiteral("5"));
        if (k.menu) {
            EXPECT_NE(common->value(QStringLiteral("MPAS")), QStringLiteral("4711")) << "never in plain text";
            // Reading through the password function has to give back the plain text, which shows
            // that the entry was enciphered and not just damaged.
            EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("MPAS"), QString(), path),
                      QStringLiteral("4711"));
            EXPECT_EQ(common->value(QStringLiteral("PASP")), QStringLiteral("1"));
            QStringList order = {"DATE"};
            if (!k.sourceText.isEmpty())
                order << "SOURCE";
            order << QStringList{"MPAS", "UPAS", "PASP", "ZUGR_GRUND", "ZUGR_MESSP", "ZUGR_STARE", "ZUGR_KANAL",
                                 "ZUGR_MESSV", "ZUGR_BEWER", "ZUGR_SCHAL", "ZUGR_EINRI", "LCDK", "SPRA", "INGR", "NIOA",
                                 "MENU", "ACTIVE_PRGN"};
            EXPECT_EQ(common->keyNames(), order)
                << "keys in table order";
        }
        const IniSection* pb = FindSection(sections, QStringLiteral("PROFIBUS"));
        ASSERT_NE(pb, nullptr);
        // The Profibus keys are written in all four cases, also for the second station, whose torm
        // has no Profibus bit.
        EXPECT_EQ(pb->keyNames(), (QStringList{"PBAD", "PBUE", "PBIN"}));
    }
}

TEST_F(BasicSettings, SupplementingABackupReplacesOnlyTheSettingsAndKeepsItsChecksumValid)
{
    const int16_t slot = Station(true);
    const QString backup = ParamPath(QStringLiteral("backup.txt"));
    // A real backup is the starting point, since the save must fit its keys in among sections and
    // keys that it doesn't write itself.
    ASSERT_EQ(fkt_DataDownloadDevice(slot, backup, 1, 1), 1);
    ASSERT_EQ(fkt_ToolsControlChecksumOK(backup), 1);
    const QList<IniSection> before = ReadIniSections(readFile(backup));
    Fill(programCommon());
    programModel().intSource = slot;
    commContext().intCurrentDevice = slot;
    // The save function takes the path as a variable it may change, so it gets a copy and backup
    // keeps naming the file.
    QString path = backup;
    ASSERT_EQ(fkt_FileSaveParameterizeFromDialog(path), 1);
    const QList<IniSection> after = ReadIniSections(readFile(backup));
    // The checksum section has to stay the last one, and the unchanged section list shows that
    // nothing was appended behind it or written twice.
    EXPECT_EQ(SectionNames(after).last(), QStringLiteral("SECURITY32"));
    EXPECT_EQ(SectionNames(after), SectionNames(before));
    // The contents have changed, so the old checksum can't fit any more; it is valid because the
    // save made it anew.
    EXPECT_EQ(fkt_ToolsControlChecksumOK(backup), 1);
    const IniSection* common = FindSection(after, QStringLiteral("COMMON"));
    ASSERT_NE(common, nullptr);
    // These entries describe the instrument the backup came from. They aren't among the dialog's
    // settings and must survive the save unchanged.
    for (const char* kept : {"SERN", "TORM", "INFO", "FRBD", "STAN"})
        EXPECT_EQ(common->value(QString::fromLatin1(kept)), FindSection(before, QStringLiteral("COMMON"))->value(QString::fromLatin1(kept))) << kept;
    EXPECT_EQ(common->value(QStringLiteral("LCDK")), QStringLiteral("3"));
    EXPECT_EQ(common->value(QStringLiteral("SOURCE")), QStringLiteral("-3"));
    EXPECT_EQ(FindSection(after, QStringLiteral("PROFIBUS"))->value(QStringLiteral("PBIN")), QStringLiteral("PRO"));
    EXPECT_EQ(FindSection(after, QStringLiteral("PROGRAM3"))->keys, FindSection(before, QStringLiteral("PROGRAM3"))->keys);
}

TEST_F(BasicSettings, OpeningAFileReadsItsSettingsProgramsAndHardwareWithDefaults)
{
    // The file is sparse on purpose, so that most settings have to come from defaults. It also
    // holds a PBAD without PBIN and a PROGRAM4 without PNAM, the two incomplete entries checked
    // below.
    const QString path = writeTempFile(QStringLiteral("open/plain.txt"),
                                       "[COMMON]\r\nTORM=1F,5,12,1,0,0,0\r\nLCDK=7\r\nSPRA=ITALIENISCH\r\n"
                                       "[PROFIBUS]\r\nPBAD=9\r\n[PROGRAM2]\r\nPNAM=Rivet\r\n[PROGRAM4]\r\nDATE=1.1.2024\r\n");
    appSettings().strDefaultMenuMasterPassword = QStringLiteral("1357");
    appSettings().strDefaultMenuUserPassword.clear();
    ProgramCommon& c = programCommon();
    // The 44 differs from the 9 in the file, so it shows that the value in memory was left alone.
    c.bytPBAD = 44;
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(path), 1);
    EXPECT_EQ(appSettings().strParamFile, path);
    // With no MPAS in the file the default from the settings is used. The user password's default
    // was cleared above, so that one stays empty.
    EXPECT_EQ(c.strMPAS, QStringLiteral("1357")) << "the settings' default, no built-in password";
    EXPECT_TRUE(c.strUPAS.isEmpty());
    EXPECT_EQ(c.bytLCDK, 7);
    EXPECT_EQ(c.strSPRA, QStringLiteral("ITALIENISCH"));
    EXPECT_EQ(c.strINGR, QStringLiteral("TEXT"));
    EXPECT_EQ(c.strNIOA, QStringLiteral("ABS"));
    EXPECT_EQ(c.strMENU, QStringLiteral("M1"));
    EXPECT_EQ(c.bytZUGR[7], 1);
    EXPECT_EQ(c.bytPBAD, 44) << "PBAD is read only with a PBIN";
    const ParameterFileState& f = parameterFileState();
    // The first TORM field is read as hexadecimal and the others as decimal: "1F" gives 31, while
    // "12" gives 12 and not 18.
    EXPECT_EQ(f.intFileHardwareP1, 0x1F);
    EXPECT_EQ(f.intFileHardwareBits, 5);
    EXPECT_EQ(f.intFileHardwareP3, 12);
    // The index is the number in the section name, so [PROGRAM2] fills entry 2.
    EXPECT_EQ(f.intFileProgramPresent[2], kTrue);
    EXPECT_EQ(f.strFileProgramName[2], QStringLiteral("Rivet"));
    EXPECT_EQ(f.intFileProgramPresent[4], kFalse) << "a section without PNAM counts as absent";

    // A byte that is no number: the read fails without a message.
    const QString bad = writeTempFile(QStringLiteral("open/bad.txt"), "[COMMON]\r\nLCDK=dark\r\n");
    EXPECT_EQ(fkt_FileReadParameterFileForDialog(bad), -1);

    // The open dialog: cancel gives -1.
    ui->fileDialogAnswers = {QString()};
    EXPECT_EQ(fkt_FileOpenParameterFileForDialog(), -1);
}

TEST_F(BasicSettings, AFileWithNoneOfTheSectionsOfAParameterFileIsRefusedByNameAndNothingIsUsed)
{
    // None of these inputs has a section that marks a parameter file. The third has a line LCDK=1
    // but no section above it, and the last has nothing but a checksum section, which alone isn't
    // enough.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", QByteArray::fromHex("00ff13fe7f80c0de0a0d00") + QByteArray(300, '\x9c')},
        {"another text file", "Dear operator,\r\nthe press is serviced on Monday.\r\nLCDK=1\r\n"},
        {"another program's ini file", "[Window]\r\nLeft=10\r\n[Recent]\r\nFile1=C:\\a.txt\r\n"},
        {"a checksum and nothing else", "[SECURITY32]\r\nValue=4711\r\n"},
    };
    for (const auto& c : cases) {
        const QString path = writeTempFile(QStringLiteral("open/foreign.txt"), c.bytes);
        Fill(programCommon());
        // A copy is kept because programCommon() refers to the one shared object; comparing it
        // with itself would prove nothing.
        const ProgramCommon before = programCommon();
        // Marker values are set in the file state and the settings too, so a reader that clears or
        // fills them before it refuses the file is caught.
        parameterFileState().strFileProgramName[2] = QStringLiteral("Kept");
        parameterFileState().intFileHardwareBits = 5;
        appSettings().strParamFile = QStringLiteral("earlier.txt");
        // The boxes pile up over the loop, and the count of 1 below is meant for this file alone.
        ui->boxes.clear();
        EXPECT_EQ(fkt_FileReadParameterFileForDialog(path), -1) << c.what;
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(path))) << c.what << ": " << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("no parameter file"))) << c.what;
        EXPECT_EQ(appSettings().strParamFile, QStringLiteral("earlier.txt")) << c.what;
        EXPECT_EQ(programCommon().strSPRA, before.strSPRA) << c.what;
        EXPECT_EQ(programCommon().bytLCDK, before.bytLCDK) << c.what;
        EXPECT_EQ(programCommon().strMPAS, before.strMPAS) << c.what;
        EXPECT_EQ(parameterFileState().strFileProgramName[2], QStringLiteral("Kept")) << c.what;
        EXPECT_EQ(parameterFileState().intFileHardwareBits, 5) << c.what;
    }
}

TEST_F(BasicSettings, ABackupCutShortOfItsChecksumSectionSaysSoBeforeAnythingIsUsed)
{
    const int16_t slot = Station(true);
    const QString backup = ParamPath(QStringLiteral("backup.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, backup, 1, 1), 1);
    // The whole backup opens without a word.
    ui->boxes.clear();
    // The complete backup is opened first, so the question that the cut file raises can be put
    // down to the cut.
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(backup), 1) << (ui->boxes.isEmpty() ? std::string() : ui->boxes[0].text.toStdString());
    EXPECT_TRUE(ui->boxes.isEmpty());

    // Cut in its last program: the checksum section that closes every backup is missing.
    const QByteArray whole = readFile(backup);
    const qsizetype checksum = whole.indexOf("[SECURITY32]");
    ASSERT_GT(checksum, 0);
    // Cutting 40 bytes before the checksum section removes that section and also the end of the
    // last program, which matters for the editor's read further down.
    const QString cut = writeTempFile(QStringLiteral("open/cut.txt"), whole.left(checksum - 40));
    // No comes first and must leave everything untouched. Yes comes last, because the reads after
    // the loop need the cut file to be the opened one.
    for (const int answer : {vbNo, vbYes}) {
        resetProgramCommon();
        resetParameterFileState();
        appSettings().strParamFile = QStringLiteral("earlier.txt");
        ui->boxes.clear();
        ui->msgBoxAnswers = {answer};
        const int16_t result = fkt_FileReadParameterFileForDialog(cut);
        ASSERT_EQ(ui->boxes.size(), 1) << answer;
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(cut))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("[SECURITY32]")));
        // The style must hold the Yes/No buttons: the user is asked here, unlike with a foreign
        // file, which is refused outright.
        EXPECT_TRUE(ui->boxes[0].style & vbYesNo);
        if (answer == vbNo) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(appSettings().strParamFile, QStringLiteral("earlier.txt"));
            EXPECT_EQ(parameterFileState().intFileProgramPresent[0], kFalse);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(appSettings().strParamFile, cut);
            EXPECT_EQ(parameterFileState().intFileProgramPresent[0], kTrue);
        }
    }
    // Taken as it is, the programs before the cut open in the editor; the one the cut lies in does not.
    const QByteArray cutBytes = whole.left(checksum - 40);
    // The digit stands 8 characters after the start of "[PROGRAM", so "[PROGRAM7]" gives 7. One
    // digit is enough, since a program number of 8 is already out of range.
    const int lastProgram = cutBytes.mid(cutBytes.lastIndexOf("[PROGRAM") + 8, 1).toInt();
    // Also rules out 0, so that the loop below reads two different programs.
    ASSERT_GT(lastProgram, 0);
    programModel().intSource = kSourceFile;
    // Saying Yes takes the file but doesn't vouch for its programs: the editor's read checks the
    // requested one again. Program 0 is complete and opens, while the last one lacks its end and
    // is refused with a message naming the file.
    for (const int program : {0, lastProgram}) {
        ui->boxes.clear();
        int16_t source = kSourceFile;
        const int16_t read = fkt_DataReadProgram(source, static_cast<int16_t>(program));
        if (program == lastProgram) {
            EXPECT_NE(read, 1);
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(cut))) << ui->boxes[0].text.toStdString();
        } else {
            EXPECT_EQ(read, 1) << (ui->boxes.isEmpty() ? std::string() : ui->boxes[0].text.toStdString());
        }
    }

    // A device-settings file carries no checksum of its own: it opens without a word.
    Fill(programCommon());
    // A file saved for a new program is written from nothing, so no backup's checksum section can
    // be in it.
    programModel().intSource = kSourceNewProgram;
    QString saved = ParamPath(QStringLiteral("settings.txt"));
    ASSERT_EQ(fkt_FileSaveParameterizeFromDialog(saved), 1);
    ui->boxes.clear();
    EXPECT_EQ(fkt_FileReadParameterFileForDialog(saved), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A backup is checked when the program editor reads a program of it as it was checked when File >
// Open took it: one changed since (its checksum no longer fits) opens nothing and says so by name; one
// this program wrote again (its checksum made anew) opens; one taken as it was although its checksum
// did not fit opens while it stays as taken.
TEST_F(BasicSettings, ABackupChangedAfterItWasOpenedIsRefusedByTheEditorsReadWithWords)
{
    const int16_t slot = Station(true);
    const QString backup = ParamPath(QStringLiteral("changed.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, backup, 1, 1), 1);
    ui->boxes.clear();
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(backup), 1);
    ASSERT_TRUE(ui->boxes.isEmpty());
    const QByteArray whole = readFile(backup);
    // The section name comes from the same function the backup uses, so the search doesn't depend
    // on how program 0 is named in the file.
    const QByteArray head = '[' + fkt_BackupProgramSection(0).toLatin1() + ']';
    const qsizetype section = whole.indexOf(head);
    ASSERT_GE(section, 0);
    // The search starts at the section, because other programs have a PNAM= too. The value ends at
    // the '\r' of the line break.
    const qsizetype nameAt = whole.indexOf("PNAM=", section);
    ASSERT_GT(nameAt, section);
    const qsizetype nameEnd = whole.indexOf('\r', nameAt);
    QByteArray changed = whole;
    changed.replace(nameAt, nameEnd - nameAt, "PNAM=CHANGED");
    // An ASSERT inside a lambda leaves only the lambda, and the test would go on with the old
    // file. That is why the first use is followed by a comparison of the file's bytes.
    const auto put = [&](const QByteArray& bytes) {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // Boxes and program model are cleared before each read, so a message or a PNAM found
    // afterwards comes from this read and not from an earlier one.
    const auto read = [&] {
        ui->boxes.clear();
        resetProgramModel();
        programModel().intSource = kSourceFile;
        int16_t source = kSourceFile;
        return fkt_DataReadProgram(source, 0);
    };
    // As opened: the program opens.
    EXPECT_EQ(read(), 1) << (ui->boxes.isEmpty() ? std::string() : ui->boxes[0].text.toStdString());
    // Changed behind the program's back: refused with words, nothing of it taken.
    put(changed);
    ASSERT_EQ(readFile(backup), changed);
    // The file was opened properly and was changed on disk afterwards. The read must notice this
    // by itself, since the user isn't asked again.
    EXPECT_NE(read(), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(9823, QDir::toNativeSeparators(backup)));
    EXPECT_NE(programModel().PNAM, QStringLiteral("CHANGED"));
    // Written again with its checksum made anew (as this program's save of a program does): it opens.
    ASSERT_EQ(fkt_ToolsSetChecksumEntry(backup), kTrue);
    EXPECT_EQ(read(), 1) << (ui->boxes.isEmpty() ? std::string() : ui->boxes[0].text.toStdString());
    EXPECT_EQ(programModel().PNAM, QStringLiteral("CHANGED"));

    // Taken at File > Open although its checksum did not fit: it opens as taken, and not once changed again.
    put(whole);
    changed = whole;
    // nameAt and nameEnd were measured in whole, and changed has just been set to whole again, so
    // the positions still fit.
    changed.replace(nameAt, nameEnd - nameAt, "PNAM=TAKEN");
    put(changed);
    ui->boxes.clear();
    ui->msgBoxAnswers = {vbYes};
    // The Yes accepts a file whose checksum doesn't fit, and the state accepted here is what the
    // next read is compared with.
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(backup), 1);
    EXPECT_EQ(read(), 1) << (ui->boxes.isEmpty() ? std::string() : ui->boxes[0].text.toStdString());
    EXPECT_EQ(programModel().PNAM, QStringLiteral("TAKEN"));
    // The checksum didn't fit before this change either. The refusal therefore can't rest on the
    // checksum alone: the file is no longer the one the user accepted.
    changed.replace("PNAM=TAKEN", "PNAM=AGAIN");
    put(changed);
    EXPECT_NE(read(), 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(9823, QDir::toNativeSeparators(backup)));
}

TEST_F(BasicSettings, AFileWithAValueOutOfItsRangeOrDamagedBytesIsRefusedByNameWithNothingUsed)
{
    // A whole device-settings file as the writer leaves it; each case damages one thing of it.
    Fill(programCommon());
    programModel().intSource = kSourceNewProgram;
    QString saved = ParamPath(QStringLiteral("whole.txt"));
    ASSERT_EQ(fkt_FileSaveParameterizeFromDialog(saved), 1);
    const QByteArray whole = readFile(saved);
    // replace() leaves the bytes as they are when it finds nothing. These checks make sure that
    // the damage really gets into the file; otherwise a case would test an intact one.
    ASSERT_TRUE(whole.contains("LCDK=3\r\n")) << whole.constData();
    ASSERT_TRUE(whole.contains("ACTIVE_PRGN=5\r\n"));
    // Works on a copy, so each case has a single damage and whole stays intact for the cut and for
    // the next case.
    const auto with = [&](const char* from, const QByteArray& to) {
        QByteArray b = whole;
        return b.replace(from, to);
    };
    // Several values lie just past a limit: 10 for LCDK, 8 for ACTIVE_PRGN, 2 for PASP, 256 for
    // ZUGR. The NUL case gives its length of 6, because a plain C string would end at the NUL. The
    // file cut before LCDK= is reported by ACTIVE_PRGN, the last key written into [COMMON], so its
    // absence shows that the section is incomplete.
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown;  ///< what the message must name besides the file
    } cases[] = {
        {"LCDK 4001", with("LCDK=3", "LCDK=4001"), QStringLiteral("[COMMON] LCDK")},
        {"LCDK -5", with("LCDK=3", "LCDK=-5"), QStringLiteral("\"-5\"")},
        {"LCDK 99999999999", with("LCDK=3", "LCDK=99999999999"), QStringLiteral("\"99999999999\"")},
        {"LCDK abc", with("LCDK=3", "LCDK=abc"), QStringLiteral("\"abc\"")},
        {"LCDK nan", with("LCDK=3", "LCDK=nan"), QStringLiteral("\"nan\"")},
        {"LCDK empty", with("LCDK=3", "LCDK="), QStringLiteral("[COMMON] LCDK")},
        {"LCDK beyond the slider", with("LCDK=3", "LCDK=10"), QStringLiteral("\"10\"")},
        {"ACTIVE_PRGN 4001", with("ACTIVE_PRGN=5", "ACTIVE_PRGN=4001"), QStringLiteral("[COMMON] ACTIVE_PRGN")},
        {"ACTIVE_PRGN -5", with("ACTIVE_PRGN=5", "ACTIVE_PRGN=-5"), QStringLiteral("\"-5\"")},
        {"ACTIVE_PRGN 8", with("ACTIVE_PRGN=5", "ACTIVE_PRGN=8"), QStringLiteral("\"8\"")},
        {"ACTIVE_PRGN empty", with("ACTIVE_PRGN=5", "ACTIVE_PRGN="), QStringLiteral("[COMMON] ACTIVE_PRGN")},
        {"PASP 2", with("PASP=1", "PASP=2"), QStringLiteral("[COMMON] PASP")},
        {"ZUGR abc", with("ZUGR_KANAL=0", "ZUGR_KANAL=abc"), QStringLiteral("[COMMON] ZUGR_KANAL")},
        {"ZUGR 256", with("ZUGR_KANAL=0", "ZUGR_KANAL=256"), QStringLiteral("\"256\"")},
        {"PBAD 300", with("PBAD=17", "PBAD=300"), QStringLiteral("[PROFIBUS] PBAD")},
        {"TORM field 2 abc", "[COMMON]\r\nTORM=1F,abc,12\r\nACTIVE_PRGN=1\r\n", QStringLiteral("[COMMON] TORM")},
        {"NUL characters", with("INGR=", QByteArray("IN\0GR=", 6)), QStringLiteral("NUL")},
        {"only [COMMON]", "[COMMON]\r\n", QStringLiteral("neither basic settings nor programs")},
        {"[COMMON] with its date alone", "[COMMON]\r\nDATE=1.1.2026\r\n[PROFIBUS]\r\n",
         QStringLiteral("neither basic settings nor programs")},
        {"cut in half", whole.left(whole.indexOf("LCDK=")), QStringLiteral("[COMMON] ACTIVE_PRGN")},
        {"a program's zoom with a word", "[COMMON]\r\nACTIVE_PRGN=1\r\n[PROGRAM1]\r\nPNAM=P\r\nSCAL=-0.5,abc,0.5\r\n",
         QStringLiteral("[PROGRAM1] SCAL")},
        {"a program this program wrote, cut before its windows",
         "[COMMON]\r\nACTIVE_PRGN=1\r\n[PROGRAM1]\r\nSOURCE=-4\r\nPNAM=P\r\nEINX=1\r\n", QStringLiteral("[PROGRAM1] FTYP3")},
    };
    for (const auto& c : cases) {
        const QString path = writeTempFile(QStringLiteral("open/damaged.txt"), c.bytes);
        resetProgramCommon();
        // The marker 2 differs from the 3 in the saved file, so a setting taken over before the
        // refusal would be seen.
        programCommon().bytLCDK = 2;
        programCommon().strSPRA = QStringLiteral("Kept");
        parameterFileState().strFileProgramName[2] = QStringLiteral("Kept");
        parameterFileState().intFileHardwareBits = 5;
        appSettings().strParamFile = QStringLiteral("earlier.txt");
        ui->boxes.clear();
        EXPECT_EQ(fkt_FileReadParameterFileForDialog(path), -1) << c.what;
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << c.what << ": " << text.toStdString();
        // Naming the file isn't enough: the text must also show the entry or the value at fault,
        // so the user can find it.
        EXPECT_TRUE(text.contains(c.shown)) << c.what << ": " << text.toStdString();
        EXPECT_EQ(appSettings().strParamFile, QStringLiteral("earlier.txt")) << c.what;
        EXPECT_EQ(programCommon().bytLCDK, 2) << c.what;
        EXPECT_EQ(programCommon().strSPRA, QStringLiteral("Kept")) << c.what;
        EXPECT_EQ(parameterFileState().strFileProgramName[2], QStringLiteral("Kept")) << c.what;
        EXPECT_EQ(parameterFileState().intFileHardwareBits, 5) << c.what;
    }
    // The whole file still opens without a word.
    ui->boxes.clear();
    // Opening the undamaged file shows that the refusals came from the damage and that the earlier
    // ones left nothing behind that blocks a good file.
    EXPECT_EQ(fkt_FileReadParameterFileForDialog(saved), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(programCommon().bytLCDK, 3);
}

TEST_F(BasicSettings, ABackupWhoseChecksumDoesNotFitSaysSoAndOpensOnlyWhenTheUserSaysYes)
{
    const int16_t slot = Station(true);
    const QString backup = ParamPath(QStringLiteral("backup.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, backup, 1, 1), 1);
    QByteArray bytes = readFile(backup);
    const qsizetype name = bytes.indexOf("PNAM=");
    ASSERT_GT(name, 0);
    // The 5 is the length of "PNAM=", so the letter lands at the start of the name. The file stays
    // well formed, and the checksum is the one thing wrong with it.
    bytes.insert(name + 5, "X");  // a changed program name: the checksum no longer fits
    const QString changed = writeTempFile(QStringLiteral("open/changed.txt"), bytes);
    for (const int answer : {vbNo, vbYes}) {
        resetProgramCommon();
        resetParameterFileState();
        appSettings().strParamFile = QStringLiteral("earlier.txt");
        ui->boxes.clear();
        // A single answer is queued for each pass, so the answer of one pass can't serve the
        // other.
        ui->msgBoxAnswers = {answer};
        const int16_t result = fkt_FileReadParameterFileForDialog(changed);
        ASSERT_EQ(ui->boxes.size(), 1) << answer << ui->boxes.last().text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(changed))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("checksum"))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].style & vbYesNo);
        // The same file gives both results, so the user's answer alone decides. After No the
        // earlier file also remains the current one.
        EXPECT_EQ(result, answer == vbYes ? 1 : -1);
        EXPECT_EQ(appSettings().strParamFile, answer == vbYes ? changed : QStringLiteral("earlier.txt"));
    }
}

TEST_F(BasicSettings, SavedSettingsReadBackUnchanged)
{
    Fill(programCommon());
    programModel().intSource = kSourceNewProgram;
    commContext().intCurrentDevice = -5;
    QString path = ParamPath(QStringLiteral("round.txt"));
    ASSERT_EQ(fkt_FileSaveParameterizeFromDialog(path), 1);
    // A copy and not a reference, because the shared object is reset next and filled again from
    // the file.
    const ProgramCommon saved = programCommon();
    resetProgramCommon();
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(path), 1);
    const ProgramCommon& c = programCommon();
    // The passwords pass through the file enciphered, so equality here covers both enciphering and
    // deciphering.
    EXPECT_EQ(c.strMPAS, saved.strMPAS);
    EXPECT_EQ(c.strUPAS, saved.strUPAS);
    EXPECT_EQ(c.bytPASP, saved.bytPASP);
    EXPECT_EQ(c.bytZUGR, saved.bytZUGR);
    EXPECT_EQ(c.bytLCDK, saved.bytLCDK);
    EXPECT_EQ(c.strSPRA, saved.strSPRA);
    EXPECT_EQ(c.strINGR, saved.strINGR);
    EXPECT_EQ(c.strNIOA, saved.strNIOA);
    EXPECT_EQ(c.strMENU, saved.strMENU);
    // This value makes the trip under the key ACTIVE_PRGN, so it checks that writer and reader
    // agree on that name.
    EXPECT_EQ(c.bytPRNR, saved.bytPRNR);
    // PBAD is taken over because the file also holds a PBIN; without one the reader would leave it
    // alone.
    EXPECT_EQ(c.bytPBAD, saved.bytPBAD);
    EXPECT_EQ(c.bytPBUE, saved.bytPBUE);
    EXPECT_EQ(c.strPBIN, saved.strPBIN);
}

TEST_F(BasicSettings, TheSaveDialogAsksBeforeItTouchesAnExistingFileAndConfirmsOnlyAFinishedWrite)
{
    Fill(programCommon());
    programModel().intSource = kSourceNewProgram;
    commContext().intCurrentDevice = -5;
    const QString path = ParamPath(QStringLiteral("Parameter.txt"));
    // The file doesn't exist yet, so it is written without the question. No dialog answer is
    // queued, and the file ends up under the proposed name.
    ASSERT_EQ(fkt_FileDialogSaveParameterize(), 1);
    ASSERT_FALSE(ui->fileDialogs.isEmpty());
    EXPECT_EQ(ui->fileDialogs.last().fileName, QStringLiteral("Parameter.txt"));
    EXPECT_EQ(ui->fileDialogs.last().title, fkt_SystemGetText(kTextSaveSettingsTitle));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(ui->boxes.last().caption, fkt_SystemGetText(kTextSettingsSavedTitle));

    // Cancel in the question leaves the file as it is; replace empties it first.
    QFile extra(path);
    ASSERT_TRUE(extra.open(QIODevice::Append));
    // A section the settings writer doesn't know serves as a marker: it stays if the file is left
    // alone or supplemented, and disappears if the file is emptied first.
    extra.write("[EXTRA]\r\nX=1\r\n");
    extra.close();
    const QByteArray before = readFile(path);
    // Answer 1 is cancel, which returns 0 and not 1. The bytes are compared, because even a file
    // rewritten with the same settings would count as touched.
    ui->messageAnswers = {1};
    EXPECT_EQ(fkt_FileDialogSaveParameterize(), 0);
    EXPECT_EQ(readFile(path), before);
    // Answer 3 is replace: the write succeeds and the marker section is gone, so the old contents
    // weren't merged in.
    ui->messageAnswers = {3};
    EXPECT_EQ(fkt_FileDialogSaveParameterize(), 1);
    EXPECT_FALSE(readFile(path).contains("[EXTRA]"));
}

}  // namespace
