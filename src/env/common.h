#pragma once
#include <QString>

// Size of the file in bytes, or -1 when it does not exist or cannot be opened for reading and writing.
qint64 FileSizeOf(const QString &path);
// Replaces the extension of the file name in `name` (everything after the first "." of the file
// name, not of the folders) by `ext`, or appends "." + `ext` when the file name has no ".".
QString ReplaceExtension(const QString &name, const QString &ext);
// The value of an environment variable, or its stand-in on this system.
QString EnvironmentValue(const QString &name);
// Full path of the running executable.
QString ExecutablePath();
// Converts a text to an integer as the number box and the settings do: decimal, or hexadecimal
// with "0x" or "$"; throws KodeskrinError with the invalid-integer text otherwise.
qint32 StrToInt(const QString &text);
