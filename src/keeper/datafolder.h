#pragma once
// The data folder a person points the program at, often one shared with colleagues: whether the
// list can live there, what kind of folder it is, and keeping the choice in the person's own
// settings. "kodeskrin-cli datamappe" and the window's "Bruk en delt mappe…" both go through here.
#include <QString>
#include <QStringList>

struct DataFolderCheck {
    enum class Verdict {
        Usable,
        NotAFolder,  // missing, not a folder, or a name the settings file cannot hold
        NotWritable, // a file cannot be made, renamed and removed there
        NotLockable, // the change lock cannot be taken there
    };
    Verdict verdict = Verdict::NotAFolder;
    // The folder as it is kept: absolute, "." and ".." resolved, ending with "/".
    QString folder;
    // Why the folder cannot be used, in Norwegian; empty when it can.
    QString problem;
    // What was found, one Norwegian sentence each: the kind of file system, whether a group
    // shares the folder, whether a list is there already.
    QStringList findings;

    bool usable() const { return verdict == Verdict::Usable; }
};

// Looks at `folder` (a relative one from the working folder): it must exist, be a folder, take a
// new file (made, renamed and removed again) and the change lock. Leaves nothing behind in it.
DataFolderCheck CheckDataFolder(const QString &folder);

// Keeps `folder`, as CheckDataFolder gave it, as "data_folder" in the section "FOLDERS" of the
// settings file in use (the person's own: the one in their application-data folder, or one of
// theirs in the working folder). That key alone is written to the file at once, onto what the file
// holds now; the open settings have it too, so that the list is looked for there from now on.
// Returns 0, or the system's error number with the file as it was.
int KeepDataFolder(const QString &folder);

// Whether others share `folder`: a group shares it (see platform::newFileModeIn), anyone may
// write it, or it lies on a file server or FUSE file system.
bool DataFolderIsShared(const QString &folder);

// What the person is told once the folder is kept, and when it could not be kept (`error` from
// KeepDataFolder).
QString DataFolderKeptText(const DataFolderCheck &check);
QString DataFolderNotKeptText(int error);
