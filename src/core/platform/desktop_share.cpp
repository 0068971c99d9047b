/*
 * Keeps one DesktopShare for the whole process and creates the desktop-backed one when it is first
 * asked for.
 */
#include "core/platform/desktop_share.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

class SystemDesktopShare final : public DesktopShare
{
public:
    bool reveal(const QString &filePath) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
    }
};

std::shared_ptr<DesktopShare> &currentShare()
{
    static std::shared_ptr<DesktopShare> share;
    return share;
}

} // namespace

DesktopShare::~DesktopShare() = default;

std::shared_ptr<DesktopShare> DesktopShare::current()
{
    std::shared_ptr<DesktopShare> &share = currentShare();
    if (!share)
        share = std::make_shared<SystemDesktopShare>();
    // Returned as a shared copy, so a caller's object stays alive even if setCurrent replaces it
    // meanwhile.
    return share;
}

void DesktopShare::setCurrent(std::shared_ptr<DesktopShare> share)
{
    // Storing nullptr is enough to reset, since the next current() call then creates the system
    // one again.
    currentShare() = std::move(share);
}
