#include "components/net/NetWorkers.h"

#include <QThreadPool>

namespace NetWorkers {

QThreadPool &pool()
{
    static QThreadPool *workers = [] {
        auto *pool = new QThreadPool();
        pool->setObjectName(QStringLiteral("NetWorkers"));
        // Playlist fetches wait on the network most of their time: more threads than cores.
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return *workers;
}

} // namespace NetWorkers
