/*
 * Hands out one constant version record, built at the first call and shared by reference with its
 * callers.
 */
#include "sysinfo/kvartaapi.h"

const KvartaVersionRecord &KvartaVersion()
{
    static const KvartaVersionRecord record{QStringLiteral("Tavlund Kvarta"), QStringLiteral("1.8.1"),
                                            QStringLiteral("04.07.2011"), QStringLiteral("KVR181"),
                                            QStringLiteral("Enbruker")};
    return record;
}
