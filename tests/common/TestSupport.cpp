#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tormelle::test {

QString tempRoot() { return qEnvironmentVariable("TORMELLE_TEST_ROOT"); }

QString writeTempFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = tempRoot() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace tormelle::test
