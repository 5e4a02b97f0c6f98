#include "resultstore/CycleAsData.h"

namespace tormelle {

bool ReadCycleAsData(const QString& dataFolder, const QString& relativePath, CycleAsData* out, QString* error)
{
    Q_UNUSED(dataFolder);
    Q_UNUSED(relativePath);
    if (out)
        *out = CycleAsData{};
    if (error)
        *error = QStringLiteral("not read yet");
    return false;
}

}  // namespace tormelle
