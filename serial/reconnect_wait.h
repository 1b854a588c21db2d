#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kivo {

// The wait for a lost port to come back under its name, as a board does after
// a reset or a new firmware: which port, and which of the errors met in
// reopening it have been reported, so that a port that stays busy for minutes
// says so once rather than at every poll.
class ReconnectWait {
public:
    void start(const QString& port);
    // Ends the wait; whether one was running.
    bool end();

    bool waiting() const { return _waiting; }
    const QString& port() const { return _port; }
    // Whether a port listing shows the port, so that reopening it is worth a try.
    bool listed_in(const QStringList& listed) const { return _waiting && listed.contains(_port); }
    // Notes an attempt's error; true the first time this wait meets it.
    bool first_time(const QString& error);

private:
    bool _waiting = false;
    QString _port;
    QSet<QString> _reported;
};

} // namespace kivo
