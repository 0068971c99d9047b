#pragma once

#include <QString>

// One keyboard error of the Windows toolkit is known to be harmless noise: a key-down event
// that arrives after the toolkit lost track of the keys held down. It is dropped; every other
// report keeps its normal way.
bool isKnownWindowsKeyboardDesync(const QString &library, const QString &text);

// Installs the filter over Qt's message handling, keeping the handler that was installed before.
void installStartupErrorFilter();
