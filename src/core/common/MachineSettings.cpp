/*
 * Keeps per-machine values as keys in an INI file under XDG_CONFIG_HOME, or ~/.config when that is
 * unset, opened anew for each call.
 */
#include "core/common/MachineSettings.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The file is located afresh on every use: Qt's own user-scope path is fixed at first use, and tests give
// each case its own XDG_CONFIG_HOME.
QString settingsFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(QStringLiteral("QNSOFTWARE/vuzazo.ini"));
}

QSettings settings()
{
    // Returned as a prvalue, which C++17 builds in place; QSettings, being a QObject, cannot be
    // copied.
    return QSettings(settingsFile(), QSettings::IniFormat);
}

} // namespace

namespace MachineSettings {

QString filePath()
{
    return settingsFile();
}

} // namespace MachineSettings

bool WriteRegValue(const QString& name, const QString& value, QString* error)
{
    QSettings s = settings();
    s.setValue(name, value);
    // sync writes at once, so status and isWritable describe this write and not a later one.
    s.sync();
    if (s.status() != QSettings::NoError || !s.isWritable()) {
        if (error)
            *error = QString::fromUtf8(MachineSettings::OpenError);
        return false;
    }
    return true;
}

QString ReadRegValue(const QString& name, QString* error)
{
    QSettings s = settings();
    // A missing key is not an error: it reads as empty text with error left untouched.
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = QString::fromUtf8(MachineSettings::OpenError);
        return {};
    }
    return s.value(name).toString();
}

QString ReadRegInt(const QString& name, QString* error)
{
    const QString v = ReadRegValue(name, error).trimmed();
    // Trimmed text with an optional sign and digits only: " 42 " gives "42", while "4.2" or "12a"
    // give empty text.
    static const QRegularExpression whole(QStringLiteral("^[-+]?\\d+$"));
    return whole.match(v).hasMatch() ? v : QString();
}
