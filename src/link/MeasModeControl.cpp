/*
 * Holds the one measurement-mode control that callers reach through a shared holder, and two
 * implementations of it: one that refuses to start or upload, and one that records its calls and
 * gives back preset results.
 */
#include "link/MeasModeControl.h"

#include "link/LinkWindows.h"

namespace tormelle {

namespace {

std::unique_ptr<MeasModeControl>& controlHolder()
{
    static std::unique_ptr<MeasModeControl> holder;
    return holder;
}

}  // namespace

bool HeadlessMeasModeControl::isMeasWindowLoaded()
{
    return measurementDisplayOpen();
}

int16_t HeadlessMeasModeControl::startMeasMode(int16_t, int16_t) { return -1; }

void HeadlessMeasModeControl::quitMeasMode() {}

int16_t HeadlessMeasModeControl::uploadDevice(int16_t, const QString&, int16_t, int16_t, int16_t) { return -1; }

int16_t RecordingMeasModeControl::startMeasMode(int16_t showErrors, int16_t answerPlc)
{
    calls.append(QStringLiteral("start %1 %2").arg(showErrors).arg(answerPlc));
    // The call is recorded before the hook runs, so calls made from within the hook follow it in
    // the list. A hook, where set, decides the result and startResult is ignored.
    return onStart ? onStart(showErrors, answerPlc) : startResult;
}

void RecordingMeasModeControl::quitMeasMode()
{
    calls.append(QStringLiteral("quit"));
    if (onQuit)
        onQuit();
}

int16_t RecordingMeasModeControl::uploadDevice(int16_t slot, const QString& file, int16_t showErrors,
                                               int16_t progressItem, int16_t progressCount)
{
    calls.append(QStringLiteral("upload %1 %2").arg(slot).arg(file));
    uploads.append(Upload{slot, file, showErrors, progressItem, progressCount});
    return uploadResult;
}

MeasModeControl& measModeControl()
{
    std::unique_ptr<MeasModeControl>& holder = controlHolder();
    // An empty holder, at first use or after a null control was set, gets the headless control.
    if (!holder)
        holder = std::make_unique<HeadlessMeasModeControl>();
    return *holder;
}

void setMeasModeControl(std::unique_ptr<MeasModeControl> control)
{
    // The former control is destroyed here, so references to it taken earlier end with this call.
    controlHolder() = std::move(control);
}

RecordingMeasModeControl& installRecordingMeasModeControl()
{
    auto recorder = std::make_unique<RecordingMeasModeControl>();
    // Taken before the move, which passes on ownership but leaves the object where it is; the
    // reference holds until the control is replaced.
    RecordingMeasModeControl& ref = *recorder;
    setMeasModeControl(std::move(recorder));
    return ref;
}

}  // namespace tormelle
