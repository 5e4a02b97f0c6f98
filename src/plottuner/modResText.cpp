/*
 * Serves the program's texts from one table that the first lookup parses and later lookups share;
 * if the resource cannot be opened, the table stays empty and is not read again.
 */
#include "plottuner/modResText.h"

#include "plottuner/PlotTunerState.h"
#include "toolbox/modText.h"

#include <QFile>

namespace tormelle::plottuner {

namespace {

const TextTable& ResTable()
{
    static const TextTable table = [] {
        TextTable t;
        QFile file(QStringLiteral(":/PlotTuner/PlotTunerTexts.tsv"));
        if (file.open(QIODevice::ReadOnly))
            t.parse(file.readAll());
        return t;
    }();
    return table;
}

}  // namespace

QString fkt_ToolsResText(int32_t& id)
{
    // The shift adds up when the same variable is passed twice: 1016 becomes 11016, then 21016.
    if (plotTunerState().bytLanguage == 1)
        id += kResEnglishOffset;
    return ResTable().entry(id);
}

QString ResText(int32_t id) { return fkt_ToolsResText(id); }

}  // namespace tormelle::plottuner
