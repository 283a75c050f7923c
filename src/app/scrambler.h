#pragma once
#include <QString>

// The stored form of a text: "z", every UTF-16 code unit shifted up by its 1-based position
// (wrapping within 16 bits), "2". Used for the password list file and stored server passwords.
QString ScrambleText(const QString &plain);
// The inverse: drops the first and last code unit whatever they are and shifts the rest down.
QString UnscrambleText(const QString &stored);
