#include "toolbox/modFormLogic.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatKeywords.h"

#include <QDir>
#include <QLockFile>
#include <cmath>
#include <memory>

namespace tormelle {

namespace {

/// The part as a whole number from 0 to 255, or -1 when it is empty, not numeric or out of range.
int AddressPartValue(const QString& text)
{
    if (text.trimmed().isEmpty() || !IsNumeric(text))
        return -1;
    const double v = Val(text);
    if (v != std::floor(v) || v < 0 || v > 255)
        return -1;
    return static_cast<int>(v);
}

AddressCheck Failed(int part, int textNumber, int captionNumber) { return {false, part, textNumber, captionNumber}; }

}  // namespace

AddressCheck CheckIpAddressParts(const QStringList& parts)
{
    for (int k = 1; k <= 4; ++k)
        if (AddressPartValue(parts.value(k - 1)) < 0)
            return Failed(k, kTextBadNumberPacket, kTextBadNumberPacketCaption);
    return {};
}

AddressCheck CheckSubnetMaskParts(const QStringList& parts)
{
    uint32_t mask = 0;
    int last = 0;
    for (int k = 1; k <= 4; ++k) {
        const int value = AddressPartValue(parts.value(k - 1));
        if (value < 0)
            return Failed(k, kTextBadNumberPacket, kTextBadNumberPacketCaption);
        mask = (mask << 8) | static_cast<uint32_t>(value);
        last = value;
    }
    if (last > 240)
        return Failed(0, kTextMaskLastPartTooLarge, kTextBadMaskCaption);
    // Contiguous ones from the left: the zeros after them form 2^k - 1 when the mask is inverted.
    const uint32_t inverted = ~mask;
    if ((inverted & (inverted + 1)) != 0)
        return Failed(0, kTextMaskNotContiguous, kTextBadMaskCaption);
    return {};
}

DeviceIconChoice DeviceIconFor(const QString& calDate, int16_t secondHardwareField, uint8_t errorState)
{
    if (errorState != 0)
        return {3, 1};
    const bool noOperatingMenu = (secondHardwareField & 4) != 0;
    if (calDate.isEmpty()) {
        const uint8_t icon = noOperatingMenu ? 7 : 5;
        return {icon, icon};
    }
    if (calDate == QStringLiteral("00.00.0000"))
        return {3, 3};
    const uint8_t icon = noOperatingMenu ? 6 : 1;
    return {icon, icon};
}

QString fkt_FormatResultFilterText(int filter)
{
    const QString good = fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO"));
    const QString notGood = fkt_FormatConvertExpressionToEnglish(QStringLiteral("NIO"));
    switch (filter) {
    case 1: return good;
    case 2: return notGood;
    default: return good + QStringLiteral(" + ") + notGood;
    }
}

namespace {

std::unique_ptr<QLockFile>& InstanceLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

}  // namespace

bool fkt_FormatIsAlreadyRunning()
{
    std::unique_ptr<QLockFile>& lock = InstanceLock();
    if (lock && lock->isLocked())
        return false;
    QString folder = appPaths().strSettingsDir;
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    QDir().mkpath(folder);
    const QString name = appPaths().strProductRegName.isEmpty() ? QStringLiteral("Tormelle4720")
                                                                : appPaths().strProductRegName;
    lock = std::make_unique<QLockFile>(folder + name + QStringLiteral(".lock"));
    // A lock whose process has gone is stale and taken over; a living one is never broken by age.
    lock->setStaleLockTime(0);
    return !lock->tryLock(0);
}

void ReleaseInstanceLock() { InstanceLock().reset(); }

}  // namespace tormelle
