#pragma once

class QThreadPool;

namespace NetWorkers {

// Threads for slow work on what outside peers send: reading a page from disk, fetching and
// parsing a playlist, searching a page for links. Never Qt's global pool: painting splits its
// work over that one and the main thread waits for the pieces, so a long task there freezes the
// screen. Lives as long as the process; nothing ever waits for it to finish.
QThreadPool &pool();

} // namespace NetWorkers
