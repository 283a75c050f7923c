#pragma once
// The names of persons in the encrypted list and in requests for access: user@domain, written by
// whoever could write the data folder. A name is shown to the person who gives access and kept in
// the list and the log, so it must read as what it is: no invisible characters, no characters that
// turn the writing direction or break the line, no letters of two scripts that look alike.
#include <QString>

// Why `name` cannot be a person's name, as a sentence in Norwegian; empty when it can.
QString PersonNameProblem(const QString &name);
// `name` with each character PersonNameProblem refuses written as <U+XXXX>: what to show of a
// refused name, and what the log holds of one.
QString VisiblePersonName(const QString &name);
// Whether `a` and `b` name the same person to the eye (capitals do not matter).
bool SamePersonName(const QString &a, const QString &b);
