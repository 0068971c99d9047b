#pragma once

#include <QJsonObject>
#include <QList>

// One page of a paged list as the portal sends it ("rows", "page", "pages", "total", usually the
// answer's "data" or a part of it). A page's model keeps the page it asked for and reads the
// rest from the answer with this; its view draws the rows and the pager from it.
struct PagedList
{
    QList<QJsonObject> rows;
    // The page the answer says it is, from 1.
    int page = 1;
    int pages = 1;
    qint64 total = 0;

    // Numbers may come as numbers or numeric texts; entries of "rows" that are not records are
    // skipped. Absent or unreadable, "page" is pageWhenAbsent, "pages" 1 and "total" 0.
    static PagedList read(const QJsonObject &list, int pageWhenAbsent = 1);

    bool hasPrevious() const { return page > 1; }
    bool hasNext() const { return page < pages; }
};
