#pragma once
// What the link knows of the windows above it, as they tell it while they are open: whether the
// measurement window is there to take the link's reports among its messages, and whether the
// measured-data viewer waits for the data that a refused request would have brought.

class QObject;

namespace tormelle {

/// The measurement window tells it from its start until it ends (or is destroyed).
void sub_LinkMeasurementDisplayOpened(QObject* window);
void sub_LinkMeasurementDisplayClosed(QObject* window);
/// Whether the measurement window is open: the link's reports go among its measurement messages.
bool measurementDisplayOpen();

/// The measured-data viewer tells it from its start until it ends (or is destroyed).
void sub_LinkMeasuredDataViewerOpened(QObject* window);
/// Whether the measured-data viewer is open: a refused request for a cycle's data is told to the user.
bool measuredDataViewerOpen();

}  // namespace tormelle
