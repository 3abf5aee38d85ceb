/*
 * Defines the logging category for the database client's diagnostics.
 */
#include "components/database/DatabaseLog.h"

Q_LOGGING_CATEGORY(lcDatabase, "mirvo.database")
