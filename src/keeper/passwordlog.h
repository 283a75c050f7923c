#pragma once
// What the log records of passwords: who created, changed or deleted which number. The text of
// a password never reaches the log.
#include <QByteArray>
#include <QString>

// The logon name, "@" and the user's domain.
QString PasswordLogUser();
// "Nytt passord [N]: opprettet av user@domain" for a new password (modus 0), otherwise
// "Passord [N]endret av user@domain".
QString PasswordChangeLogText(int modus, int number);
// "Passord [N] kopiert av user@domain" when a password is copied to the clipboard.
QString PasswordCopyLogText(int number);
// The deletion line: time stamp + " PASSORD [N]: SLETTET AV user@domain".
QString PasswordDeletionLogLine(int number);
// Appends the deletion line to the log file, in the file's own encoding, and keeps it in the
// in-memory log too, so that rewriting the file from memory does not drop it. It is recorded
// whether or not logging is switched on. Throws KodeskrinError when the file cannot be written.
void AppendPasswordDeletionLine(int number);
// "PASSORDLISTEN: KRYPTERT AV user@domain" when the list is encrypted, "PASSORDLISTEN: KRYPTERING
// SLÅTT AV AV user@domain" when it goes back to plain; appended at once, as a deletion is. Throws
// KodeskrinError when the file cannot be written.
void AppendListEncryptionLine(bool on);
// "PASSORDLISTEN: ÅPNET MED GJENOPPRETTINGSNØKKELEN AV user@domain", appended at once when the
// encrypted list is opened with the recovery key. Throws KodeskrinError when it cannot be written.
void AppendRecoveryKeyOpeningLine();
// "PASSORDLISTEN: TILGANG GITT TIL person (FINGERAVTRYKK 3f2a9c01…) AV user@domain" when `person`
// with `publicKey` is given access, "PASSORDLISTEN: TILGANG FJERNET FOR person (FINGERAVTRYKK …) AV
// user@domain" when it is taken away; appended at once. The fingerprint tells two persons of the
// same name apart; the name is written as VisiblePersonName shows it. Throws KodeskrinError when
// it cannot be written.
QString ListAccessLogText(bool given, const QString &person, const QByteArray &publicKey);
void AppendListAccessLine(bool given, const QString &person, const QByteArray &publicKey);
// "PASSORDLISTEN: KAN IKKE STOLES PÅ (user@domain): what", appended at once when a list that cannot
// be trusted is refused. A log that cannot be written does not stop the refusal: returns 0 or the
// error number.
int AppendUntrustedListLine(const QString &what);
