#include "toolbox/QtOwnSettings.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace tormelle {

namespace {

constexpr int kTextQtSettingsUnusable = 9821;  ///< "Qt's settings file '%%' cannot be used: %% …"
const QString kQtOrganisation = QStringLiteral("QtProject");

struct ShieldState {
    int depth = 0;                         ///< shields alive
    bool redirected = false;               ///< Qt's settings point at `empty`
    QString userFolder;                    ///< the folders they pointed at before
    QString systemFolder;
    std::unique_ptr<QTemporaryDir> empty;  ///< this run's own folder
    QSet<QString> told;                    ///< names already told, with what stood there
};

ShieldState& shieldState()
{
    static ShieldState state;
    return state;
}

/// The first of Qt's settings files that cannot be used, and what stands there; empty when all can.
QString UnusableFile(FileOpenProblem* standing)
{
    const QStringList files = QtOwnSettingsFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files.at(i).isEmpty())
            continue;
        // The lock is made at its own name and read where one stands; the settings files are read
        // (and the user's written through a file beside it).
        const bool lock = i == 1;
        FileOpenProblem problem = lock ? PlatformMadeFileProblem(files.at(i)) : PlatformFileProblem(files.at(i));
        if (problem == FileOpenProblem::Missing)
            problem = FileOpenProblem::None;
        if (problem != FileOpenProblem::None) {
            *standing = problem;
            return files.at(i);
        }
    }
    return {};
}

/// An empty folder of this run's own: nobody else can put anything in it.
bool EnsureEmptyFolder(ShieldState& state)
{
    if (state.empty && state.empty->isValid() && PlatformFileProblem(state.empty->path()) == FileOpenProblem::Folder) {
        // Whatever Qt left there in an earlier dialog goes, so that nothing in it is ever read.
        QDir folder(state.empty->path());
        const QStringList left = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool clean = true;
        for (const QString& name : left)
            clean = QFile::remove(folder.filePath(name)) && clean;
        if (clean)
            return true;
    }
    state.empty = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tormelle-qt-XXXXXX"));
    return state.empty->isValid();
}

void Redirect(ShieldState& state)
{
    if (state.redirected || !EnsureEmptyFolder(state))
        return;
    state.userFolder = QFileInfo(PlatformSettingsFile(kQtOrganisation)).absolutePath();
    state.systemFolder = QFileInfo(PlatformSettingsFile(kQtOrganisation, QString(), true)).absolutePath();
    const QString empty = state.empty->path();
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        if (format != QSettings::NativeFormat && QSettings::defaultFormat() != format)
            continue;
        QSettings::setPath(format, QSettings::UserScope, empty);
        QSettings::setPath(format, QSettings::SystemScope, empty);
    }
    state.redirected = true;
}

void Restore(ShieldState& state)
{
    if (!state.redirected)
        return;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        if (format != QSettings::NativeFormat && QSettings::defaultFormat() != format)
            continue;
        QSettings::setPath(format, QSettings::UserScope, state.userFolder);
        QSettings::setPath(format, QSettings::SystemScope, state.systemFolder);
    }
    state.redirected = false;
}

void Look(ShieldState& state)
{
    if (state.redirected)
        return;
    FileOpenProblem standing = FileOpenProblem::None;
    const QString file = UnusableFile(&standing);
    if (file.isEmpty()) {
        state.told.clear();  // what stands there later is news again
        return;
    }
    Redirect(state);
    const QString key = file + QLatin1Char('\n') + QString::number(static_cast<int>(standing));
    if (state.told.contains(key))
        return;
    state.told.insert(key);
    sub_SystemNotice(TextWith(kTextQtSettingsUnusable, QDir::toNativeSeparators(file), fkt_FileOpenProblemText(standing)),
                     vbOKOnly | vbExclamation, appPaths().strProductTitle, 0);
}

}  // namespace

QtOwnSettingsShield::QtOwnSettingsShield()
{
    ShieldState& state = shieldState();
    ++state.depth;
    Look(state);
}

QtOwnSettingsShield::~QtOwnSettingsShield()
{
    ShieldState& state = shieldState();
    if (--state.depth == 0)
        Restore(state);
}

void QtOwnSettingsShield::lookAgain() { Look(shieldState()); }

QStringList QtOwnSettingsFiles()
{
    const QString user = PlatformSettingsFile(kQtOrganisation);
    if (user.isEmpty())
        return {};
    return {user, user + QStringLiteral(".lock"), PlatformSettingsFile(kQtOrganisation, QString(), true)};
}

QString QtOwnSettingsFolder()
{
    const ShieldState& state = shieldState();
    if (state.redirected && state.empty)
        return state.empty->path();
    const QString user = PlatformSettingsFile(kQtOrganisation);
    return user.isEmpty() ? QString() : QFileInfo(user).absolutePath();
}

}  // namespace tormelle
