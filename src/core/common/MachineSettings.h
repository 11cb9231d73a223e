#pragma once

#include <QString>

// Per-machine values (organisation "QNSOFTWARE"), kept in an INI file under $XDG_CONFIG_HOME.
namespace MachineSettings {

inline constexpr auto KeyArchivesLink = "ArchivesLink";   // the database folder
inline constexpr auto KeyPicture = "QnArchives";          // main window background picture
inline constexpr auto KeyColor = "QnArchivesColor";       // main window colour
inline constexpr auto KeyIme = "QnArchivesImes";          // input method name
inline constexpr auto KeyBackupFolder = "QnArchivesData"; // remembered backup folder

// The message for a settings file that cannot be read or written.
inline constexpr auto OpenError = "注册表打开错误";

QString filePath();

} // namespace MachineSettings

// The machine-value functions of the function library. A settings file that cannot be read or written gives
// false or empty text, with MachineSettings::OpenError in error for the screen to show.
bool WriteRegValue(const QString& name, const QString& value, QString* error = nullptr);
QString ReadRegValue(const QString& name, QString* error = nullptr);
// Only a whole number is returned; anything else reads as empty.
QString ReadRegInt(const QString& name, QString* error = nullptr);
