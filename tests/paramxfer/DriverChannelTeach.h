#pragma once
// The teach-in buttons of the program editor's channel settings, run by the transfer driver on the
// program editor's stand-in: `sensor-teach X|Y` and `calibration-teach X|Y lower|upper`.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle::driver {

/// Whether the verb is one of the channel teach-ins.
bool IsChannelTeachVerb(const QString& verb);

/// Runs the teach-in of `action` (verb and arguments) on the stand-in editor with its controls set
/// by the "NAME=VALUE" entries of `fields`, printing "field: NAME = TEXT" for every numeric field
/// the teach writes. The teach's result, or the problem of the arguments in *problem.
int16_t RunChannelTeach(const QStringList& action, const QStringList& fields, QString* problem);

}  // namespace tormelle::driver
