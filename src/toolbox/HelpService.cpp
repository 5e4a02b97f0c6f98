/*
 * Finds the help page for a context number on disk and opens it, or passes the number to an
 * observer if one is set.
 */
#include "toolbox/HelpService.h"

#include "toolbox/AppPaths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tormelle {

QString HelpService::pageFor(const QString& helpFile, int32_t context)
{
    if (helpFile.isEmpty())
        return {};
    const QFileInfo file(helpFile);
    // Only the last suffix is cut: "Help/Help01.chm" with context 12 leads to
    // "Help/Help01/12.html" below the absolute folder.
    const QString folder = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('/');
    if (context != 0) {
        const QString page = folder + QString::number(context) + QStringLiteral(".html");
        if (QFileInfo(page).isFile())
            return page;
    }
    const QString start = folder + QStringLiteral("index.html");
    return QFileInfo(start).isFile() ? start : QString();
}

namespace {
std::function<void(int32_t)>& ContextObserver()
{
    static std::function<void(int32_t)> observer;
    return observer;
}
}  // namespace

void HelpService::setContextObserver(std::function<void(int32_t)> observer) { ContextObserver() = std::move(observer); }

bool HelpService::show(int32_t context)
{
    // The observer comes before the page search, so the result is true even where no page exists.
    if (ContextObserver()) {
        ContextObserver()(context);
        return true;
    }
    const QString page = pageFor(appPaths().strHelpFile, context);
    if (page.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

}  // namespace tormelle
