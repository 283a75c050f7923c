/*
 * Passes each message to one replaceable handler, which starts out as a printer to standard error.
 */
#include "env/messages.h"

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

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler next)
{
    MessageBoxHandler previous = std::move(handler());
    // An empty handler puts the standard error printer back, so ShowMessageBox() never calls an
    // empty function.
    handler() = next ? std::move(next) : MessageBoxHandler(printToStandardError);
    return previous;
}
