/*
 * Keeps the component's fixed data in one record and passes its reports to the log through a
 * replaceable function pointer, which must still hold its starting value for XmlLog to write.
 */
#include "sysinfo/xmldata.h"

#include "env/eventlog.h"

XmlLogRoutine XmlLogHook = &XmlLog;

const XmlComponentRecord &XmlComponent()
{
    // Built at the first call, then shared by reference. For example, Æ is C3 86 in UTF-8;
    // Windows-1252 reads C3 as U+00C3 and 86 as U+2020, hence the pair below.
    static const XmlComponentRecord record{QStringLiteral("Tavlund XMLAPI"),
                                           QStringLiteral("1.30"),
                                           {{{QStringLiteral("æ"), QStringLiteral("\u00C3\u00A6")},
                                             {QStringLiteral("ø"), QStringLiteral("\u00C3\u00B8")},
                                             {QStringLiteral("å"), QStringLiteral("\u00C3\u00A5")},
                                             {QStringLiteral("Æ"), QStringLiteral("\u00C3\u2020")},
                                             {QStringLiteral("Ø"), QStringLiteral("\u00C3\u02DC")},
                                             {QStringLiteral("Å"), QStringLiteral("\u00C3\u2026")}}},
                                           QStringLiteral("iso-8859-1")};
    return record;
}

void XmlLog(qint32 number, const QString &text)
{
    // A routine put in the hook's place takes the reports over, also when it calls this one.
    if (XmlLogHook != &XmlLog || !VerboseEnabled)
        return;
    WriteLogLine(QStringLiteral("XML: ") + QString::number(number) + QLatin1Char(' ') + text);
}

void ResetXmlDataModule() { XmlLogHook = &XmlLog; }
