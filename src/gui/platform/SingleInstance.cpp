/*
 * Keeps one running process per settings folder. claim() first probes for a server already
 * listening under the key. If one answers, claim() sends it the activation line and returns false.
 * Otherwise it starts listening itself, and each incoming message containing "activate" becomes
 * activationRequested. The server is owned by this object and is closed when the object is
 * destroyed.
 */
#include "gui/platform/SingleInstance.h"

#include "core/common/MachineSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray ActivateRequest = "activate\n";
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultKey()
{
    // The key suffix is the first 12 hex digits of the SHA-1 of the settings file path, so
    // different settings folders get different keys and different guards.
    const QByteArray scope =
        QCryptographicHash::hash(MachineSettings::filePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("QN") + QCoreApplication::applicationName() + QLatin1Char('-') + QString::fromLatin1(scope);
}

bool SingleInstance::claim()
{
    // A second call after a successful claim keeps the existing server and returns true again.
    if (m_server)
        return true;
    {
        QLocalSocket probe;
        probe.connectToServer(m_key);
        // Someone accepting within 500 ms means a first process is alive; the line is sent and
        // this process is told to stop.
        if (probe.waitForConnected(500)) {
            probe.write(ActivateRequest);
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket left by a process that died is removed before listening.
    auto* server = new QLocalServer(this);
    // UserAccessOption limits connections to the same user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_key)) {
        QLocalServer::removeServer(m_key);
        if (!server->listen(m_key)) {
            delete server;
            // The socket cannot be made (no runtime folder): run without the guard rather than not at all.
            return true;
        }
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate"))
                    emit activationRequested();
            });
            // Data already buffered when the connection is taken is checked at once, as well as on
            // later readyRead signals.
            if (socket->bytesAvailable() > 0 && socket->readAll().contains("activate"))
                emit activationRequested();
        }
    });
    return true;
}
