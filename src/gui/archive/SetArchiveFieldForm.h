#pragma once

#include "core/db/FieldConfig.h"

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// "字段设置窗口": the layout designer of a column configuration. One button per place of the entry form
// (SpeedButton1 … SpeedButton21) opens the field dialog for that place; below them the entry form is
// previewed with the configured captions and controls, laid out as the editor lays them out.
//
// Open it modally with edit(); it returns true when any change was saved, and the caller then reads the
// configuration again (FieldConfig::readRows) and rebuilds what it shows from it. configurationChanged() is
// emitted after each saved change for callers that follow it while the window is open.
class TSetArchiveFieldForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetArchiveFieldForm(const FieldConfig::Table& table = FieldConfig::archiveTable(),
                                  QWidget* parent = nullptr);

    // Shows the designer modally; true when the configuration was changed.
    static bool edit(QWidget* parent, const FieldConfig::Table& table = FieldConfig::archiveTable());

    bool Changed() const { return m_changed; }
    const FieldConfig::Table& table() const { return m_table; }

    QToolButton* SpeedButton(int position) const { return m_buttons.value(position - 1); }
    // The preview control and caption of a place; null when the place is not configured.
    QWidget* previewControl(int position) const;
    QLabel* previewLabel(int position) const;
    QWidget* previewPanel() const { return m_preview; }
    QPushButton* Button_Close() const { return m_close; }

public slots:
    void SpeedButtonClick(int position);

signals:
    void configurationChanged();

protected:
    // The row of commands at the bottom, for designers that add their own (before 关闭).
    QHBoxLayout* commandRow() const { return m_commands; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reads the configuration and shows it on the buttons and in the preview.
    void reload();
    void rebuildPreview();

    FieldConfig::Table m_table;
    QList<FieldConfig::Row> m_rows;
    QList<QToolButton*> m_buttons;
    QWidget* m_preview;
    QGridLayout* m_previewGrid = nullptr;
    QHBoxLayout* m_commands;
    QPushButton* m_close;
    bool m_changed = false;
};
