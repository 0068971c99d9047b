/*
 * Drops one known message and passes the others to the handler saved at installation, or writes
 * them to stderr if none was saved.
 */
#include "app/startup_filter.h"

#include <QtGlobal>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QtMessageHandler previousHandler = nullptr;

void filteringHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString library = context.category ? QString::fromUtf8(context.category) : QString();
    if (isKnownWindowsKeyboardDesync(library, message))
        return;
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    const QString formatted = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", formatted.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

bool isKnownWindowsKeyboardDesync(const QString &library, const QString &text)
{
    return library == u"services library"_s &&
           text.contains(u"Attempted to send a key down event when no keys are in keysPressed"_s);
}

void installStartupErrorFilter()
{
    // Call this once: a second call would save filteringHandler as its own predecessor, and the
    // next message let through would recurse without end.
    previousHandler = qInstallMessageHandler(filteringHandler);
}
