#pragma once
// Copies of the legacy catalogue fixture, whole or spoilt on purpose, in a
// temporary folder.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace virdal::test {

QString FixturePath();
QByteArray FixtureBytes();

// Writes `bytes` to `name` in `dir`; returns the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// Replaces every UCS-2 little-endian occurrence of `from` with `to` (same
// length); returns how many were replaced.
int ReplaceUcs2(QByteArray& bytes, const QString& from, const QString& to);

// Sets the stored type of column `column` of table `table` (a libmdb type
// code) in the table's definition page.
void SetColumnType(QByteArray& bytes, const QString& table, const QString& column, int type);

}  // namespace virdal::test
