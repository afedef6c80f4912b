#pragma once
// The orders of a list: the menu text of each and the ORDER BY it stands for, kept together in
// one table per list, so a caption and its order can never drift apart.

#include <QString>
#include <cstddef>

namespace wardbank {

template <class Sort>
struct TSortOrder {
    Sort sort;
    const char* caption;  // the menu text (UTF-8)
    const char* orderBy;  // the columns of ORDER BY
};

// The entry of an order; the first entry (the table's own order) for one not in the table.
template <class Sort, std::size_t N>
const TSortOrder<Sort>& SortEntry(const TSortOrder<Sort> (&orders)[N], Sort sort) {
    for (const TSortOrder<Sort>& o : orders)
        if (o.sort == sort) return o;
    return orders[0];
}

template <class Sort, std::size_t N>
QString SortCaptionOf(const TSortOrder<Sort> (&orders)[N], Sort sort) {
    return QString::fromUtf8(SortEntry(orders, sort).caption);
}

template <class Sort, std::size_t N>
QString SortOrderByOf(const TSortOrder<Sort> (&orders)[N], Sort sort) {
    return QString::fromLatin1(SortEntry(orders, sort).orderBy);
}

}  // namespace wardbank
