#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class UIView;

// Told of the cell a tap has just selected, after the list records the selection and before its
// delegate's didSelect: the storyboard starts a prototype cell's segues here, in the platform's
// order, for lists of any class.
using ListCellTapHandler = std::function<void(const std::shared_ptr<UIView> &cell)>;

// Cells by reuse identifier: the registered factory makes new ones, cells leaving the screen wait
// here to be dequeued again (prepareForReuse runs then). Shared by the collection and table views.
template <class Cell> class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<Cell>()>;

    void registerFactory(const QString &identifier, Factory factory)
    {
        factories_[identifier] = std::move(factory);
    }
    bool isRegistered(const QString &identifier) const { return factories_.count(identifier) != 0; }

    // A waiting cell or a new one; null when nothing is registered for the identifier.
    std::shared_ptr<Cell> dequeue(const QString &identifier)
    {
        auto &waiting = waiting_[identifier];
        if (!waiting.empty()) {
            auto cell = waiting.back();
            waiting.pop_back();
            cell->prepareForReuse();
            return cell;
        }
        auto f = factories_.find(identifier);
        if (f == factories_.end() || !f->second)
            return nullptr;
        auto cell = f->second();
        if (cell) {
            cell->setReuseIdentifier(identifier);
            ++created_;
        }
        return cell;
    }
    void enqueue(const std::shared_ptr<Cell> &cell)
    {
        if (cell)
            waiting_[cell->reuseIdentifier()].push_back(cell);
    }
    size_t waitingCount() const
    {
        size_t n = 0;
        for (auto &w : waiting_)
            n += w.second.size();
        return n;
    }
    size_t createdCount() const { return created_; }

private:
    std::map<QString, Factory> factories_;
    std::map<QString, std::vector<std::shared_ptr<Cell>>> waiting_;
    size_t created_ = 0;
};
