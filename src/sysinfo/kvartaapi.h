#pragma once
// The version record of the family's database product, Tavlund Kvarta, for the version this
// program was built against.
#include <QString>

struct KvartaVersionRecord {
    QString ProductName;     // "Tavlund Kvarta"
    QString Version;         // "1.8.1"
    QString VersionDate;     // "04.07.2011"
    QString RecordLayoutTag; // tags the layout of the product's records; not shown
    QString UserMode;        // "Enbruker": one user at a time
};

const KvartaVersionRecord &KvartaVersion();
