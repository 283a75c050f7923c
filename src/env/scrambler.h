#pragma once
#include "env/errors.h"

#include <QString>

// The stored form of a text: "z", every UTF-16 code unit shifted up by its 1-based position
// (wrapping within 16 bits), "2". Used for the password list file and stored server passwords.
QString ScrambleText(const QString &plain);
// The inverse: drops the first and last code unit whatever they are and shifts the rest down.
QString UnscrambleText(const QString &stored);

// A text that cannot be stored: its code unit at `position` (counted from 0) is a CR or LF, or its
// stored form would be one, which would split its line in the list file. The text names the place,
// never the character: "Tegnet på plass 3 er et linjeskift og kan ikke lagres i passordlisten.",
// "Tegnet på plass 3 ville bli et linjeskift i passordlisten og kan ikke lagres."
class UnstorableTextError : public KodeskrinError {
public:
    UnstorableTextError(qsizetype position, bool lineBreakItself);
    qsizetype position() const { return m_position; }

private:
    qsizetype m_position;
};
// Throws UnstorableTextError when `plain` cannot be stored as a password: a line break in it, or
// one its stored form would have.
void CheckStorableText(const QString &plain);
// Whether the list file can hold `plain` as one line: its stored form has no line break (a line
// break of the text itself is stored as another character, but no password takes one).
bool IsStorableText(const QString &plain);
