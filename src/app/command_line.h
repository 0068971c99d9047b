#pragma once

#include <optional>

// The options that only print something: they are answered before the toolkit starts, so
// `--version` and `--help` work without a display (over SSH, in a package check).
// Returns the exit status when an option was answered, nullopt when the program should start.
std::optional<int> answerPrintingOptions(int argc, char **argv);

// Whether the program was asked to quit as soon as its first screen that takes input is shown:
// the point that start-up timing measures.
bool exitWhenReadyRequested(int argc, char **argv);
