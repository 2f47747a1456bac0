/*
 * Looks up a directory user's stations: RequestUrl builds the query, fetch waits for the HTTP
 * reply on a nested event loop, and ParseAnswer turns the XML into "ID - shortname" lines.
 * Transport failures and malformed XML throw kelvo::Error; an error code from the directory comes
 * back in the Answer.
 */
#include "broadcaster/shell/directory/StationLookup.h"

#include "broadcaster/shell/directory/XmlReplyReaders.h"
#include "broadcaster/streaming/http/GetWeb.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/core/PercentEncoding.h"

#include <QEventLoop>
#include <pugixml.hpp>

namespace kelvo {

StationLookup::StationLookup(MainLoop& mainLoop, QString directoryAddress, HttpLimits limits)
    : m_mainLoop(mainLoop), m_directoryAddress(std::move(directoryAddress)), m_limits(limits)
{
}

QString StationLookup::RequestUrl(const QString& directoryAddress, const QString& username,
                                  const QString& password)
{
    // The field list asks for the names stationID and shortname, which ParseAnswer reads.
    return directoryAddress + QStringLiteral("/xml/station.xml.php?username=") +
           URLEncode(username) + QStringLiteral("&password=") + URLEncode(password) +
           QStringLiteral("&fields=") + URLEncode(QStringLiteral("ID as stationID, shortname"));
}

StationLookup::Answer StationLookup::Lookup(const QString& username, const QString& password) const
{
    return ParseAnswer(fetch(RequestUrl(m_directoryAddress, username, password)));
}

QByteArray StationLookup::fetch(const QString& url) const
{
    HttpWorker worker(m_mainLoop, m_limits);
    GetWeb request(worker, url);
    request.setHeaders(HttpHeaders::PageClient);
    int code = 0;
    QString text;
    QEventLoop wait;
    request.setOnDone([&](int doneCode, const QString& doneText) {
        code = doneCode;
        text = doneText;
        wait.quit();
    });
    request.start();
    // exec returns once onDone quits it; the worker, the request and the captured locals stay on
    // this stack meanwhile.
    wait.exec();
    // Any code but 200 throws, with the done text as the reason.
    if (code != 200)
        throw Error(QStringLiteral("Station lookup failed: %1").arg(text));
    // The text goes back to Windows-1252 bytes for the parser.
    return cp1252::encode(text);
}

StationLookup::Answer StationLookup::ParseAnswer(const QByteArray& xml)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.constData(), xml.size());
    if (!parsed)
        throw Error(QStringLiteral("The station list is not well-formed XML: %1")
                        .arg(QString::fromUtf8(parsed.description())));
    pugi::xml_node root = document.document_element();
    pugi::xml_node status = root.child("status");
    // An empty status node is appended when none exists, so the reads below have a node to look
    // in.
    if (!status)
        status = root.append_child("status");
    const QString code = GetXMLChildString(status, QStringLiteral("code"), QString());
    Answer answer;
    // Any code but "0" is a failure, and the error becomes the only entry: code 3 with message m
    // gives "Err: 3, m".
    if (code != QLatin1String("0")) {
        answer.error =
            QStringLiteral("Err: %1, %2")
                .arg(code, GetXMLChildString(status, QStringLiteral("message"), QString()));
        answer.entries << answer.error;
        return answer;
    }
    // A missing stations node yields no entries and no error; only element children count.
    for (pugi::xml_node station : root.child("stations").children()) {
        if (station.type() != pugi::node_element)
            continue;
        answer.entries << QStringLiteral("%1 - %2").arg(
            GetXMLChildString(station, QStringLiteral("stationID"), QString()),
            GetXMLChildString(station, QStringLiteral("shortname"), QString()));
    }
    return answer;
}

} // namespace kelvo
