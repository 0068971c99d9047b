#pragma once

#include <QString>

#include <memory>

// Hands a finished file to the desktop so that the user can pass it on (attach it to a message,
// copy it to a stick). Tests swap in a recording fake.
class DesktopShare
{
public:
    virtual ~DesktopShare();

    // Opens the folder that holds the file with the desktop's file manager. False when the
    // desktop has nothing to open it with.
    virtual bool reveal(const QString &filePath) = 0;

    // The desktop's own unless a test set another.
    static std::shared_ptr<DesktopShare> current();
    // nullptr restores the desktop's own.
    static void setCurrent(std::shared_ptr<DesktopShare> share);
};
