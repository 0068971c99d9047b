// What the benchmark programs share: their main(), the application they run in and the wait on
// the event loop. Header-only, so that each benchmark target stays one source file.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>

#ifdef QT_WIDGETS_LIB
#include "ui/theme.h"

#include <QApplication>
#endif

namespace bench {

// Runs the event loop until the condition holds; false when the time is up.
template<typename Condition>
bool waitFor(Condition condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A GUI application that draws without a screen unless the caller chose a platform, so that the
// benchmarks run on a build machine and still draw the real pixels.
template<typename Application>
class OffscreenApplication : public Application
{
public:
    OffscreenApplication(int &argc, char **argv)
        : Application(offscreenUnlessChosen(argc), argv)
    {
    }

private:
    static int &offscreenUnlessChosen(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

#ifdef QT_WIDGETS_LIB
// Pages measured as the clinic sees them: the program's own theme, fonts and palette.
class ThemedApplication : public OffscreenApplication<QApplication>
{
public:
    ThemedApplication(int &argc, char **argv)
        : OffscreenApplication<QApplication>(argc, argv)
    {
        Theme::applyAppTheme(*this);
    }
};
#endif

// The body of a benchmark program's main(), after its application is made: the benchmark flags
// (an unknown one is refused, so that a mistyped filter does not start an hour of seeding and
// measuring), then `setUp` (what the benchmarks share, made outside any timing), then the
// benchmarks. 1 when a flag or the set-up fails.
template<typename SetUp>
int run(int &argc, char **argv, SetUp setUp)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!setUp())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int run(int &argc, char **argv)
{
    return run(argc, argv, [] { return true; });
}

} // namespace bench
