#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Ordering, bounds and limit of a read. The default spec reads the whole node.
struct DatabaseQuerySpec {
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
    DatabaseQuerySpec effective() const
    {
        DatabaseQuerySpec s = *this;
        if (s.order == Order::none && !s.isDefault())
            s.order = Order::key;
        return s;
    }
};

// Why the service would refuse the spec (empty when it is acceptable): key bounds must be texts,
// bounds must be JSON primitives, a limit must be positive.
QString validateQuerySpec(const DatabaseQuerySpec &spec);
