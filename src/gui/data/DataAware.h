#pragma once

#include "gui/data/QnDataLink.h"

// The base of the data-aware controls: the data link to a column of the data source's current record and
// its DataSource and DataField. The data source finds a column's control through it.
class DataAware
{
public:
    virtual ~DataAware() = default;

    TQnDataSource* DataSource() const { return m_link->DataSource(); }
    void setDataSource(TQnDataSource* source) { m_link->setDataSource(source); }
    QString DataField() const { return m_link->DataField(); }
    void setDataField(const QString& field) { m_link->setDataField(field); }

protected:
    // self: the control, which owns the link.
    explicit DataAware(QObject* self) : m_link(new QnDataLink(self)) {}

    QnDataLink* const m_link;
};
