#pragma once
// Spelling a password out in words, so that it can be read to someone without ambiguity, and the
// reference card of the phonetic alphabet.
#include <QString>
#include <QStringList>

// The lines of the phonetic window: the text itself, an empty line, then one line per UTF-16 code
// unit of the text. A text of n code units gives n + 2 lines.
QStringList PhoneticLines(const QString &text);

// Whether `c` is spelled with a word of its own (a letter, a digit, or a character with a name),
// rather than shown with its code.
bool HasPhoneticWord(QChar c);

// The 29 lines of the alphabet card, "A - Alfa" to "Å: Ågot".
QStringList AlphabetCardLines();
