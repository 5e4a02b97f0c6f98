#pragma once
// System services that need the window system: screen resolution, open windows, and the service
// implementation that shows real message boxes.

#include "toolbox/modServices.h"

namespace tormelle {

/// Sets AppPaths::dblTwipsPerPixel from the screen and warns (texts 9200–9202) about an unusual dpi.
void fkt_SystemCheckDpi();
/// -1 when a window with that object name is open (compared without regard to case), else 0.
int fkt_SystemIsFormLoaded(const QString& formName);

/// Services backed by windows: message boxes owned by the active window.
class WidgetUiServices : public UiServices {
public:
    int msgBox(const QString& text, int style, const QString& caption) override;
    int messageShow(const MessageRequest& request) override;
    bool isFormLoaded(const QString& formName) override;
    void addMeasMessage(int station, long code, const QString& text) override;
    void setStatusText(const QString& text) override;
    void setBusyCursor(bool busy) override;
};

}  // namespace tormelle
