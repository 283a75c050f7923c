/*
 * Passes each caption and text to one replaceable handler, which prints to standard error until
 * SetMessageBoxHandler installs another. Errors are turned into text by ErrorText and take the
 * same path, including those RunHandler catches.
 */
#include "env/messages.h"

#include "env/errors.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void printToStandardError(const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

MessageBoxHandler &handler()
{
    static MessageBoxHandler current = printToStandardError;
    return current;
}

} // namespace

void ShowMessageBox(const QString &caption, const QString &text) { handler()(caption, text); }

void ShowErrorBox(const QString &text) { ShowMessageBox(QStringLiteral("FEIL"), text); }

QString ErrorText(const std::exception &error)
{
    const auto *own = dynamic_cast<const KodeskrinError *>(&error);
    return own ? own->text() : QString::fromLocal8Bit(error.what());
}

void ShowApplicationError(const std::exception &error)
{
    ShowMessageBox(QCoreApplication::applicationName(), ErrorText(error));
}

void RunHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        ShowApplicationError(error);
    }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler next)
{
    MessageBoxHandler previous = std::move(handler());
    // The move above leaves the current function in an unspecified state, so it must be refilled
    // here. An empty `next` brings back standard error, so ShowMessageBox never calls an empty
    // function.
    handler() = next ? std::move(next) : MessageBoxHandler(printToStandardError);
    return previous;
}
