#pragma once
#include "env/errors.h"

#include <QString>

// The stored form of a text: "z", every UTF-16 code unit shifted up by its 1-based position
// (wrapping within 16 bits), "2". Used for the password list file and stored server passwords.
QString ScrambleText(const QString &plain);
// The inverse: drops the first and last code unit whatever they are and shifts the rest down.
QString UnscrambleText(const QString &stored);

// A text that cannot be stored: the stored form of its code unit at `position` (counted from 0)
// would be a CR or LF, which would split its line in the list file. The text names the place,
// never the character: "Tegnet på plass 3 ville bli et linjeskift i passordlisten og kan ikke
// lagres."
class UnstorableTextError : public KodeskrinError {
public:
    explicit UnstorableTextError(qsizetype position);
    qsizetype position() const { return m_position; }

private:
    qsizetype m_position;
};
// Throws UnstorableTextError when `plain` cannot be stored.
void CheckStorableText(const QString &plain);
// The same, as an answer.
bool IsStorableText(const QString &plain);
