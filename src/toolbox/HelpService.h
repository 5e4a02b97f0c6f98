#pragma once
// The program's help: a page per context number below the help folder, opened with the desktop's
// viewer. The help file of AppPaths ("<program>/Help/Help01.chm") names the folder of its pages
// ("<program>/Help/Help01/"): "<context>.html" for a context number, "index.html" as start page.
// Failures are ignored: a missing page opens the start page, a missing start page nothing.

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

class HelpService {
public:
    /// The page of a context number (0: the start page) for a help file; empty when neither exists.
    static QString pageFor(const QString& helpFile, int32_t context);
    /// Opens the page of a context number of the current help file (0: the start page).
    /// True when a page was handed to the desktop.
    static bool show(int32_t context);
    /// A driver or test that watches the help: it gets each context number shown instead of a page
    /// being opened (an empty function: pages open again).
    static void setContextObserver(std::function<void(int32_t)> observer);
};

}  // namespace tormelle
