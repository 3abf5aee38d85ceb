#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Ordering, bounds and limit of a read. The default reads the whole node.
struct DatabaseQueryParams {
    enum class Order { none, key, child };
    Order order = Order::none;
    QString child;                  // Order::child: the ordering child's name
    std::optional<QJsonValue> start; // inclusive
    std::optional<QJsonValue> end;   // inclusive
    std::optional<int> limitToLast;

    bool isDefault() const
    {
        return order == Order::none && !start && !end && !limitToLast;
    }
    // Bounds and limits need an order; a query that gives none is ordered by key.
    DatabaseQueryParams effective() const
    {
        DatabaseQueryParams s = *this;
        if (s.order == Order::none && !s.isDefault())
            s.order = Order::key;
        return s;
    }
};

// Why the service would refuse the query (empty when it is acceptable): key bounds must be texts,
// bounds must be JSON primitives, a limit must be positive.
QString validateQueryParams(const DatabaseQueryParams &params);
