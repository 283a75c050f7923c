#pragma once
// New passwords that meet all five strength marks, drawn with libsodium's randombytes_uniform from
// characters that are easy to tell apart and to read aloud: no l, 1, I, O or 0, and only
// characters the phonetic alphabet has a word for.
#include <QString>

constexpr int ShortestGeneratedPassword = 8;
constexpr int LongestGeneratedPassword = 64;

// The characters a generated password is drawn from.
const QString &GeneratedPasswordAlphabet();
// A new password of `length` characters (ShortestGeneratedPassword to LongestGeneratedPassword):
// at least one small and one capital letter, one digit and one special character, the rest from
// the whole alphabet, in random order. Throws KodeskrinError for a length out of range.
QString GeneratePassword(int length);
// The length the settings ask for ("GenererLengde"), or 16 when it is missing or out of range.
int GeneratedPasswordLength();
// Why `text` cannot be a generated password's length, or empty when it can.
QString GeneratedLengthProblem(const QString &text);
