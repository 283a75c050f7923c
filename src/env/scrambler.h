#pragma once
#include <QString>

// The stored form of a text: "z", every UTF-16 code unit shifted up by its 1-based position
// (wrapping within 16 bits), "2". Used for the password list file and stored server passwords.
QString ScrambleText(const QString &plain);
// The inverse: drops the first and last code unit whatever they are and shifts the rest down.
QString UnscrambleText(const QString &stored);

// Index of the first code unit of `plain` whose stored form is a CR or LF (such a line would
// split in the list file), or -1 when the text can be stored.
qsizetype FirstPositionStoredAsLineBreak(const QString &plain);
// "Tegnet «x» (kode 120) på plass 3 kan ikke lagres i passordlisten."
QString UnstorableCharacterText(const QString &plain, qsizetype index);
