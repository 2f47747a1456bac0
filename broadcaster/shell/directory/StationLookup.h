#pragma once

#include "broadcaster/streaming/http/HttpLimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo {

class MainLoop;

// Asks the directory service which stations a member has registered. The
// request waits for its answer (the operator waits for the list), bounded
// by the connect and total times of its limits.
class StationLookup
{
public:
    struct Answer
    {
        // "<ID> - <short name>" per station; the error text alone on failure.
        QStringList entries;
        // Empty when the service answered with status code "0".
        QString error;
    };

    StationLookup(MainLoop& mainLoop, QString directoryAddress, HttpLimits limits);

    // Throws kelvo::Error with the network or HTTP failure, or for an answer
    // that is not well-formed XML; the text never holds the address, which
    // carries the password.
    Answer Lookup(const QString& username, const QString& password) const;

    static QString RequestUrl(const QString& directoryAddress, const QString& username,
                              const QString& password);
    static Answer ParseAnswer(const QByteArray& xml);

private:
    QByteArray fetch(const QString& url) const;

    MainLoop& m_mainLoop;
    QString m_directoryAddress;
    HttpLimits m_limits;
};

} // namespace kelvo
