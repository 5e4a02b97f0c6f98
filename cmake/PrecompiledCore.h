// The standard and Qt headers that most sources without windows include, compiled once for a whole
// library (target_precompile_headers) instead of once per source. Only headers of the standard
// library and of Qt belong here: no header of the program, no define. Every source still includes
// what it uses, so a build without precompiled headers (-DTORMELLE_PRECOMPILED_HEADERS=OFF) compiles
// the very same code.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
