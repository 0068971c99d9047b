#pragma once

#include <QString>

class QWidget;

// A short notice (snack bar): an ink box with white bold text that floats at the bottom of the
// anchor's window for a while (4 seconds for the fixed texts of the screens). A newer notice in
// the same window replaces the one that is showing. The notice is a child of the window named
// "notice", so tests can find it.
void showNotice(QWidget *anchor, const QString &text, int durationMs = 4000);
