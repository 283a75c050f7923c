#pragma once
// The five strength marks of a password. They inform the user; they never stop a password.
#include <QString>

struct PasswordStrength {
    bool lowerCase = false; // a to z
    bool upperCase = false; // A to Z
    bool special = false;   // one of the 29 special characters
    bool digit = false;     // 0 to 9
    bool length = false;    // 8 code units or more

    bool operator==(const PasswordStrength &) const = default;
};

// Only the unaccented letters count as letters; "æøå" and accented letters count for no mark.
PasswordStrength CheckPasswordStrength(const QString &text);
bool IsSpecialCharacter(char16_t c);
