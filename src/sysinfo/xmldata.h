#pragma once
// The record of the family's XML component: its name and version, the Norwegian letters with the
// two characters each becomes when its UTF-8 bytes are read as Windows-1252 (what a document
// saved as UTF-8 and read in the wrong encoding shows), the default encoding, and the routine
// through which the component reports.
#include <QString>
#include <array>

struct XmlLetter {
    QString letter;            // "æ"
    QString utf8AsWindows1252; // "Ã¦"
};

struct XmlComponentRecord {
    QString Name;                     // "Tavlund XMLAPI"
    QString Version;                  // "1.30"
    std::array<XmlLetter, 6> Letters; // æ ø å Æ Ø Å, in this order
    QString DefaultEncoding;          // "iso-8859-1"
};

const XmlComponentRecord &XmlComponent();

// The component reports a number and a text through XmlLogHook, which points to XmlLog from the
// start. A program may point it to its own routine.
using XmlLogRoutine = void (*)(qint32 number, const QString &text);
extern XmlLogRoutine XmlLogHook;

// Writes "XML: " + number + " " + text to the log when XmlLogHook still points here and detailed
// logging is on; otherwise nothing.
void XmlLog(qint32 number, const QString &text);

// XmlLogHook back to XmlLog; for tests.
void ResetXmlDataModule();
