#pragma once
// Qt's own settings: its file and colour dialogs keep their folders, views and chosen colours in
// "QtProject.conf" of the user's settings folder (read beside the one of the system's), read as a
// dialog is made and written as it goes, under a lock file beside it. Qt opens them with no look at
// what stands there: a pipe at one of those names held the program for good (File > Open froze it),
// a folder or a link loop at the lock held the dialog's end for ever. While a dialog lives, the
// shield looks at those names first; where anything but a regular file (or nothing) stands, Qt keeps
// its own settings in an empty folder of this run instead, and the user is told once what stands
// where.

#include <QString>
#include <QStringList>

namespace tormelle {

/// Held for the life of a dialog (a ModalDialog holds one): made before the dialog, it looks at Qt's
/// own settings files and, where one cannot be used, points Qt's settings at a folder of this run's
/// own until the last shield goes.
class QtOwnSettingsShield {
public:
    QtOwnSettingsShield();
    ~QtOwnSettingsShield();
    QtOwnSettingsShield(const QtOwnSettingsShield&) = delete;
    QtOwnSettingsShield& operator=(const QtOwnSettingsShield&) = delete;

    /// Looks again, just before the dialog goes (and writes its settings).
    void lookAgain();
};

/// The files that Qt's own settings read and write where the system keeps them in files, and the lock
/// file beside the user's: the user's file, its lock, the system's file (empty where the system keeps
/// them elsewhere).
QStringList QtOwnSettingsFiles();

/// Where Qt's own settings go now: the user's settings folder, or the empty folder of this run that
/// stands in for it while a shield finds a file of them unusable (empty where no file is used).
QString QtOwnSettingsFolder();

}  // namespace tormelle
