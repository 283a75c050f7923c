#pragma once
#include <QString>
#include <exception>

// An error that a handler does not catch itself. It travels up to the application, which shows
// its text in a message box, and the program goes on.
class KodeskrinError : public std::exception {
public:
    explicit KodeskrinError(QString text);
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The system's reason for a failed file operation, in Norwegian where the reason is a common one.
QString systemErrorText(int systemError);
// The error texts of the platform, in Norwegian.
QString invalidIntegerText(const QString &text);
QString fileCreateErrorText(const QString &path, int systemError);
QString fileOpenErrorText(const QString &path, int systemError);
