#include "measmode/modDataActions.h"

#include "records/AppSettings.h"
#include "toolbox/modFile.h"

#include <QLibrary>

namespace tormelle {

uint8_t fkt_FileGetPluginType(const QString& path)
{
    if (path.size() < 3)
        return kPluginNone;
    QLibrary library(path);
    if (!library.load())
        return kPluginProgram;
    uint8_t kind = kPluginProgram;
    if (library.resolve(kPluginEntryExportEx))
        kind = kPluginExportEx;
    else if (library.resolve(kPluginEntryExport))
        kind = kPluginExport;
    library.unload();
    return kind;
}

std::vector<int32_t>& actionCounters()
{
    static std::vector<int32_t> counters;
    return counters;
}

void resetActionCounters() { actionCounters().clear(); }

int16_t sub_FileResetPluginCounters()
{
    const AppSettings& s = appSettings();
    if (s.intActionCount() > 0) {
        QString data = s.strDataDir;
        if (!data.endsWith(QLatin1Char('/')) && !data.endsWith(QLatin1Char('\\')))
            data += QLatin1Char('/');
        fkt_FileCreatePath(fkt_FileGetAbsPath(data + QStringLiteral("Statistic")), 0);
    }
    actionCounters().assign(s.arrActions.size(), 0);
    return -1;
}

}  // namespace tormelle
