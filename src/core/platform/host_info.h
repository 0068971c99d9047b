#pragma once

#include <QString>

// The computer's host name as the operating system reports it (may be empty).
QString hostName();
