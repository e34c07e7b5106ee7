#pragma once

#include "core/calc.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

// The WHERE clause of a filtered list query, built one optional condition at a time with its bound
// values in order.
struct SqlFilter {
    QString sql;
    QVariantList args;

    // Adds " AND " + condition with one bound value.
    void add(QStringView condition, const QVariant& value)
    {
        sql += u" AND " + condition;
        args << value;
    }
    // Adds "column = ?" when the value is given.
    void equals(QStringView column, const std::optional<QString>& value)
    {
        if (value)
            add(QString(column + u" = ?"), *value);
    }
    // Adds the bounds of date that are given, both ends included.
    void dates(const std::optional<QDate>& from, const std::optional<QDate>& to)
    {
        if (from)
            add(u"date >= ?", calc::ymd(*from));
        if (to)
            add(u"date <= ?", calc::ymd(*to));
    }
};
