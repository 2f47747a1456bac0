#pragma once

#include <QTimer>

namespace kelvo::dbase {

class Session;

// Runs Session::saveIdleIndexes() from the program's event loop, so the
// production indexes on disk catch up with each batch of changes while the
// program runs, not only when it ends. What kept an index from being written
// goes to the log: the close tries again, and a reindex rebuilds it.
class IndexSaveTimer
{
public:
    explicit IndexSaveTimer(Session& session);

private:
    QTimer m_timer;
};

} // namespace kelvo::dbase
