#pragma once

#include <QLoggingCategory>

// Diagnostics of the database client: paths only, never URLs or credentials.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
