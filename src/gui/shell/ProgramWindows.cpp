#include "gui/shell/ProgramWindows.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/ArchiveTypeForm.h"
#include "gui/archive/CompanyForm.h"
#include "gui/maintenance/DataRebuildForm.h"
#include "gui/maintenance/DeleteDataForm.h"
#include "gui/maintenance/QnBackup.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/NumberingForm.h"
#include "gui/users/PasswordForm.h"
#include "gui/users/UserForm.h"

#include <QHash>

namespace {

QHash<QString, ProgramWindows::Entry>& table()
{
    static QHash<QString, ProgramWindows::Entry> entries = {
        {QStringLiteral("action_Archive"),
         {QStringLiteral("ArchiveForm"),
          [](TMainForm& main, const ProgramPreset& preset) -> QWidget* {
              auto* form = new TArchiveForm(&main);
              if (preset.isSet())
                  form->setPreset(preset.condition, preset.conditionCaption);
              return form;
          },
          {}}},
        {QStringLiteral("action_ArchiveType"),
         {QStringLiteral("ArchiveTypeForm"),
          [](TMainForm& main, const ProgramPreset&) -> QWidget* { return new TArchiveTypeForm(&main); },
          {}}},
        {QStringLiteral("action_Company"),
         {QStringLiteral("CompanyForm"),
          [](TMainForm& main, const ProgramPreset&) -> QWidget* { return new TCompanyForm(&main); },
          {}}},
        {QStringLiteral("action_Users"),
         {QStringLiteral("UserForm"),
          [](TMainForm& main, const ProgramPreset&) -> QWidget* { return new TUserForm(&main); },
          {}}},
        {QStringLiteral("action_Password"),
         {QStringLiteral("PasswordForm"),
          [](TMainForm& main, const ProgramPreset&) -> QWidget* { return new TPasswordForm(&main); },
          {}}},
        {QStringLiteral("action_Numbering"),
         {QString(),
          {},
          [](TMainForm& main) {
              TNumberingForm form(&main);
              form.exec();
          }}},
        {QStringLiteral("action_Backup"),
         {QString(), {}, [](TMainForm& main) { TQnBackup::of(&main)->BackupFromMenu(); }}},
        {QString::fromLatin1(ProgramWindows::StartupBackup),
         {QString(), {}, [](TMainForm& main) { TQnBackup::of(&main)->BackupAtStart(); }}},
        {QStringLiteral("action_Restore"),
         {QString(), {}, [](TMainForm& main) { TQnBackup::of(&main)->RestoreFromMenu(); }}},
        {QStringLiteral("action_RemoveOld"),
         {QString(),
          {},
          [](TMainForm& main) {
              TDeleteDataForm form(&main);
              form.exec();
          }}},
        {QStringLiteral("action_Repair"),
         {QString(),
          {},
          [](TMainForm& main) {
              TDataRebuildForm form(&main);
              form.exec();
          }}},
    };
    return entries;
}

} // namespace

namespace ProgramWindows {

const Entry* find(const QString& entryName)
{
    auto it = table().constFind(entryName);
    return it == table().constEnd() || !it->isValid() ? nullptr : &it.value();
}

void set(const QString& entryName, const Entry& entry)
{
    table().insert(entryName, entry);
}

void remove(const QString& entryName)
{
    table().remove(entryName);
}

} // namespace ProgramWindows
