#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>

// The pure helpers of the function library live in common; screens reach them through here as well.
#include "core/common/Files.h"
#include "core/common/Numbers.h"
#include "core/common/Text.h"

// The small function library through which screens run composed SQL. Statements run on the program's
// connection unless a connection name is given. Values reach the SQL text only through Sql::quote & co.

// Runs a statement; any error is swallowed and gives false.
bool ExecSql(const QString& sql);
bool ExecSql(const QString& connection, const QString& sql);
// Runs a statement; an error is reported through ReportEngineError and gives false.
bool execSqlReported(const QString& sql);

// Opens a result (forward-only off). Null on error, with the error in *error when given, otherwise reported
// through ReportEngineError.
std::unique_ptr<QSqlQuery> OpenSql(const QString& sql, QSqlError* error = nullptr);
std::unique_ptr<QSqlQuery> OpenSql(const QString& connection, const QString& sql, QSqlError* error);

// First column of the first row as text; empty when there is no row. A failing statement is reported
// through ReportEngineError (an unreadable database never reads as an empty one) and gives empty.
QString LookupText(const QString& sql);
QString LookupText(const QString& connection, const QString& sql);
// First column of the first row as a number (ParseNumber); 0 when there is no row.
double LookupNumber(const QString& sql);
// As LookupNumber, but a failing statement quietly gives 0.
double LookupNumberChecked(const QString& sql);
// Every value of the first column; a failing statement is reported as by LookupText.
QStringList lookupColumn(const QString& sql);

QString GetAliasPath(const QString& alias);
