/*
 * Holds the single table that maps each main-menu entry name to what the entry does. The table is
 * built on first use as a function-local static. An entry with a form name and a create function
 * makes a program window parented to the main window. The archive, detail-query and lend-query
 * windows also receive a preset when one is set. An entry with only run opens a modal dialog on
 * the stack or calls the backup object. find, set and remove all act on this same table, so
 * entries can be added, replaced or dropped at run time.
 */
#include "gui/shell/ProgramWindows.h"

#include "gui/archive/ArchiveForm.h"
#include "gui/archive/ArchiveTypeForm.h"
#include "gui/archive/CompanyForm.h"
#include "gui/import/IntoArchiveForm.h"
#include "gui/lending/QueryArchiveDetailForm.h"
#include "gui/lending/QueryArchiveLendForm.h"
#include "gui/maintenance/DataRebuildForm.h"
#include "gui/maintenance/DeleteDataForm.h"
#include "gui/maintenance/QnBackup.h"
#include "gui/shell/MainForm.h"
#include "gui/shell/NumberingForm.h"
#include "gui/users/PasswordForm.h"
#include "gui/users/UserForm.h"

#include <QHash>

namespace {

// The static is initialised on the first call. None of the lambdas capture anything, so the table
// does not depend on any object's lifetime.
QHash<QString, ProgramWindows::Entry>& table()
{
    static QHash<QString, ProgramWindows::Entry> entries = {
        {QStringLiteral("action_Archive"),
         {QStringLiteral("ArchiveForm"),
          [](MainForm& main, const ProgramPreset& preset) -> QWidget* {
              auto* form = new TArchiveForm(&main);
              // A preset is applied only when its condition is non-empty. Otherwise the window
              // opens as it would from the menu.
              if (preset.isSet())
                  form->setPreset(preset.condition, preset.conditionCaption);
              return form;
          },
          {}}},
        {QStringLiteral("action_DetailQuery"),
         {QStringLiteral("QueryArchiveDetailForm"),
          [](MainForm& main, const ProgramPreset& preset) -> QWidget* {
              auto* form = new TQueryArchiveDetailForm(&main);
              if (preset.isSet())
                  form->setPreset(preset.condition, preset.conditionCaption);
              return form;
          },
          {}}},
        {QStringLiteral("action_LendQuery"),
         {QStringLiteral("QueryArchiveLendForm"),
          [](MainForm& main, const ProgramPreset& preset) -> QWidget* {
              auto* form = new TQueryArchiveLendForm(&main);
              if (preset.isSet())
                  form->setPreset(preset.condition, preset.conditionCaption);
              return form;
          },
          {}}},
        {QStringLiteral("action_ArchiveType"),
         {QStringLiteral("ArchiveTypeForm"),
          [](MainForm& main, const ProgramPreset&) -> QWidget* { return new TArchiveTypeForm(&main); },
          {}}},
        {QStringLiteral("action_Import"),
         {QStringLiteral("IntoArchiveForm"),
          [](MainForm& main, const ProgramPreset&) -> QWidget* { return new TIntoArchiveForm(&main); },
          {}}},
        {QStringLiteral("action_Company"),
         {QStringLiteral("CompanyForm"),
          [](MainForm& main, const ProgramPreset&) -> QWidget* { return new TCompanyForm(&main); },
          {}}},
        {QStringLiteral("action_Users"),
         {QStringLiteral("UserForm"),
          [](MainForm& main, const ProgramPreset&) -> QWidget* { return new TUserForm(&main); },
          {}}},
        {QStringLiteral("action_Password"),
         {QStringLiteral("PasswordForm"),
          [](MainForm& main, const ProgramPreset&) -> QWidget* { return new TPasswordForm(&main); },
          {}}},
        {QStringLiteral("action_Numbering"),
         {QString(),
          {},
          [](MainForm& main) {
              // The dialog lives on the stack: exec() blocks until it closes, and it is destroyed
              // on return. There is no form name, so it never enters the open-window list.
              NumberingForm form(&main);
              form.exec();
          }}},
        {QStringLiteral("action_Backup"),
         {QString(), {}, [](MainForm& main) { TQnBackup::of(&main)->BackupFromMenu(); }}},
        {QString::fromLatin1(ProgramWindows::StartupBackup),
         {QString(), {}, [](MainForm& main) { TQnBackup::of(&main)->BackupAtStart(); }}},
        {QStringLiteral("action_Restore"),
         {QString(), {}, [](MainForm& main) { TQnBackup::of(&main)->RestoreFromMenu(); }}},
        {QStringLiteral("action_RemoveOld"),
         {QString(),
          {},
          [](MainForm& main) {
              // Same modal pattern as the numbering entry: built, run and destroyed inside the
              // call.
              TDeleteDataForm form(&main);
              form.exec();
          }}},
        {QStringLiteral("action_Repair"),
         {QString(),
          {},
          [](MainForm& main) {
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
    // A key whose entry has neither create nor run counts as absent. The returned pointer points
    // into the hash, so a later set or remove can invalidate it.
    return it == table().constEnd() || !it->isValid() ? nullptr : &it.value();
}

void set(const QString& entryName, const Entry& entry)
{
    // Inserting under an existing name replaces that entry.
    table().insert(entryName, entry);
}

void remove(const QString& entryName)
{
    table().remove(entryName);
}

} // namespace ProgramWindows
