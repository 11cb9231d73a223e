#pragma once

#include "core/archive/ArchiveFields.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QGridLayout;
class QLabel;
class QWidget;
class TQnDataSource;

// The entry form of a configured record: one captioned control per configured column at its place among 21
// (four places a row, the note in a full-width row right below the last row in use), each control widening
// over the empty places to its right. The record editor, the detail editor and the read-only archive sheet
// all lay their fields out with it, so the three always look alike.
class FieldSheet : public QObject
{
    Q_OBJECT
public:
    static constexpr int Positions = 21;
    static constexpr int NotePosition = 21;
    static constexpr int Columns = 4;

    // The table the record lives in (for the column widths) and its three fixed columns.
    struct Record
    {
        QString table;
        QString number;
        QString name;
        QString note;
        QString numberCaption; // the number's caption when the configuration has none
    };
    static Record archive();
    static Record detail();

    enum class Mode
    {
        Edit,     // the input kind chooses the control: value list, date, number or plain edit
        ReadOnly, // every column a plain read-only edit, nothing to open
    };

    // Labels Label1 … Label21 and the controls (Edit_<column>) are made on panel and placed in grid.
    FieldSheet(QWidget* panel, QGridLayout* grid, TQnDataSource* source, const Record& record, Mode mode);

    // Edit mode: a value-list control's button (or Enter) and a date control's button (or Enter in an empty
    // one) call these; true when a value was written, so the focus moves on.
    std::function<bool(const QString& column, const QString& caption)> onValueList;
    std::function<bool(const QString& column)> onDate;

    // Places the configured columns (once).
    void build(const ArchiveFields::Fields& fields);

    QLabel* label(int position) const;
    // The control bound to a column, or null when the column is not on the form.
    QWidget* control(const QString& column) const { return m_controls.value(column.toUpper()); }
    int span(const QString& column) const { return m_spans.value(column.toUpper(), 0); }
    int row(const QString& column) const { return m_rows.value(column.toUpper(), -1); }
    // The controls in tab order (place by place, the note last).
    QList<QWidget*> controls() const { return m_order; }

private:
    QWidget* makeControl(const ArchiveFields::Field& field);
    bool hasValueList(const QString& column) const;

    QWidget* m_panel;
    QGridLayout* m_grid;
    TQnDataSource* m_source;
    Record m_record;
    Mode m_mode;
    QLabel* m_labels[Positions];
    QHash<QString, QWidget*> m_controls;
    QHash<QString, int> m_spans;
    QHash<QString, int> m_rows;
    QList<QWidget*> m_order;
};
