#include "measmode/modMeasGroup.h"

#include "devices/modDataStatistic.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modDataActions.h"
#include "measmode/modPartNumbering.h"
#include "records/DeviceGroup.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace tormelle {

namespace {

constexpr int kTextGroupMembers = 8422;  ///< "%% of %% devices"

/// The last station index of the run (the upper bound of the station arrays), -1 without stations.
int32_t lastStation()
{
    const MeasStationState& st = measStationState();
    return st.arrDevice.isAllocated() ? st.arrDevice.ubound() : -1;
}

bool isDone(int32_t station)
{
    const MeasStationState& st = measStationState();
    return st.arrDoneInGroup.isAllocated() && st.arrDoneInGroup(station) != 0;
}

/// One more; the largest 32-bit value goes on to 1.
void countWrapping(int32_t& counter)
{
    counter = counter == std::numeric_limits<int32_t>::max() ? 1 : counter + 1;
}

/// Seconds in two decimals with the system's decimal separator.
QString secondsText(float seconds)
{
    return QString::number(static_cast<double>(seconds), 'f', 2).replace(QLatin1Char('.'), LocaleDecimalSep());
}

}  // namespace

void subMeasNextStation()
{
    MeasModeState& mode = measModeState();
    const DeviceGroup& g = deviceGroup();
    if (g.bytGroupActive != 1) {
        ++mode.intCurrentStation;
        if (mode.intCurrentStation >= mode.bytStationCount)
            mode.intCurrentStation = 0;
        return;
    }
    const int32_t last = lastStation();
    if (last < 0)
        return;
    const int32_t current = mode.intCurrentStation;
    if (g.bytSequence == 1) {
        // Members in order: the current member is polled until it delivers; then the next free one
        // up to the last member, never wrapping past it.
        if (!isDone(current))
            return;
        const int32_t candidate = current >= last ? 0 : current + 1;
        for (int32_t i = candidate; i <= last; ++i) {
            if (!isDone(i)) {
                mode.intCurrentStation = static_cast<int16_t>(i);
                return;
            }
        }
        return;
    }
    // Any order: the next member that has not delivered, wrapping past the last. With every member
    // done (the tick judges before it asks) the station stays as it is.
    int32_t i = current;
    for (int32_t steps = 0; steps <= last; ++steps) {
        i = i >= last ? 0 : i + 1;
        LinkPumpEvents();
        if (!isDone(i)) {
            mode.intCurrentStation = static_cast<int16_t>(i);
            return;
        }
    }
}

int16_t fkt_MeasAllStationsDone()
{
    const int32_t last = lastStation();
    for (int32_t i = 0; i <= last; ++i) {
        if (!isDone(i))
            return kFalse;
    }
    return kTrue;
}

void subMeasResetGroupFlags()
{
    MeasStationState& st = measStationState();
    const int32_t last = lastStation();
    if (!st.arrDoneInGroup.isAllocated())
        return;
    for (int32_t i = 0; i <= last && i <= st.arrDoneInGroup.ubound(); ++i)
        st.arrDoneInGroup(i) = 0;
}

int16_t fkt_MeasAcknowledgePending(int16_t& start)
{
    const int32_t last = lastStation();
    if (start > last)
        start = static_cast<int16_t>(std::max<int32_t>(last, 0));
    const MeasStationState& st = measStationState();
    bool failed = false;
    for (int32_t i = std::max<int32_t>(start, 0); i <= last; ++i) {
        if (isDone(i))
            continue;
        sub_DataCountNa(static_cast<int16_t>(i));
        if (failed)
            continue;
        const int16_t slot = st.arrDevice(i);
        // A member whose instrument rests after it did not answer is not asked: it would hold the
        // others for its whole time-out.
        if (LinkStationResting(slot)) {
            failed = true;
            continue;
        }
        // One known silent is asked as briefly as its poll: it must not hold the others longer.
        QString answer;
        int16_t merg = kLinkFailed;
        {
            const LinkSilentStationWait briefly(slot);
            merg = fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), answer, kTrue);
        }
        LinkStationOutcome(slot, merg);
        if (merg != kLinkDone)
            failed = true;
        // The release goes out also after a failed "MERG?" of the same member.
        const LinkSilentStationWait briefly(slot);
        const int16_t release = fkt_SerialSendCommand(slot, QStringLiteral("REDY!"), kTrue);
        LinkStationOutcome(slot, release);
        if (release != kLinkDone)
            failed = true;
    }
    return 1;
}

bool MeasIsGroupFailure(const QString& result)
{
    return result == QLatin1String("NIT") || result == QLatin1String("NIO") || result == QLatin1String("NV");
}

void subMeasEvaluateGroup()
{
    const MeasStationState& st = measStationState();
    MeasModeState& mode = measModeState();
    DeviceGroup& g = deviceGroup();
    const int32_t last = lastStation();

    int doneCount = 0;
    bool good = true;
    for (int32_t i = 0; i <= last; ++i) {
        if (!isDone(i)) {
            good = false;
            continue;
        }
        ++doneCount;
        if (MeasIsGroupFailure(st.arrResult(i)))
            good = false;
    }
    MeasWindowAccess* window = measWindow();
    if (window)
        window->setGroupPagePicture(good ? 3 : 4);

    countWrapping(g.lngSerialCount);

    clsTimevalue& clock = Timevalue();
    const int32_t now = clock.GetCurrentTimevalueInMs();
    const auto started = static_cast<int32_t>(std::lround(static_cast<double>(mode.sngStartTime) * 1000.0));
    const float groupSeconds = static_cast<float>(clock.GetTimeDiff(started, now) / 1000.0);
    mode.sngStartTime = static_cast<float>(now / 1000.0);

    const QString stamp = GeneralDateTimeText(QDateTime::currentDateTime());
    const QString word = good ? QStringLiteral("IO") : QStringLiteral("NIO");
    sub_SerialSpsSendReply(QStringLiteral("@10 ") + (good ? QLatin1Char('0') : QLatin1Char('1')), true);
    countWrapping(good ? g.lngStatisticTotalIo : g.lngStatisticTotalNio);

    if ((window = measWindow())) {
        window->showStatisticGroupChart();
        window->showStatisticGroupAllOverview(word);
    }
    const QString serial = MeasPartSerialText(g.lngSerialCount, g.strSerialP1, g.strSerialP2);
    if ((window = measWindow()))
        window->addGroupResult(stamp, word,
                               TextWith(kTextGroupMembers, QString::number(doneCount), QString::number(last + 1)),
                               secondsText(groupSeconds) + QStringLiteral(" s"), serial);
    subMeasWriteGroupProtocol(good, groupSeconds);
}

int16_t fkt_MeasFindProgramMember(int16_t station, bool roundEnds)
{
    const DeviceGroup& g = deviceGroup();
    const MeasStationState& st = measStationState();
    const int members = std::min<int>(g.bytMemberCount, static_cast<int>(g.intMemberProgram.size()));
    const int16_t device = st.arrDevice(station);
    auto candidate = [&](int i) {
        return i <= lastStation() && st.arrDevice(i) == device && g.intMemberProgram[static_cast<size_t>(i)] >= 0;
    };
    if (!roundEnds) {
        for (int i = station + 1; i < members; ++i) {
            if (candidate(i))
                return static_cast<int16_t>(i);
        }
    }
    for (int i = 0; i <= station && i < members; ++i) {
        if (candidate(i))
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t MeasNextProgramMember(int16_t station, const QString& result)
{
    const DeviceGroup& g = deviceGroup();
    if (g.bytGroupActive != 1 || g.bytMemberCount < 2)
        return -1;
    const bool roundEnds = station + 1 >= g.bytMemberCount || (g.bytBreakAtNio == 1 && MeasIsGroupFailure(result));
    return fkt_MeasFindProgramMember(station, roundEnds);
}

QString MeasMemberProgramCommand(int16_t member)
{
    return QStringLiteral("PRNR! ") + QString::number(deviceGroup().intMemberProgram[static_cast<size_t>(member)]);
}

void subMeasSendNextMemberProgram(int16_t station)
{
    const int16_t member = MeasNextProgramMember(station, measCycleData().strResult);
    if (member < 0)
        return;
    const int16_t slot = measStationState().arrDevice(member);
    // The next part on the instrument is measured with this program: a selection whose transfer
    // failed is sent again, one whose acknowledgement was lost is asked back. An instrument known
    // silent is asked as briefly as its poll: it must not hold the others longer.
    const LinkSilentStationWait briefly(slot);
    const LinkTransferRepeats transfers;
    LinkStationOutcome(slot, fkt_SerialSendSetting(slot, MeasMemberProgramCommand(member)));
}

}  // namespace tormelle
