#include "shell/Settings.h"

#include "app/DrawingLayout.h"

#include <QSettings>

namespace virdal {

namespace {
QString& DatabaseOverride() {
  static QString where;
  return where;
}

QString Read(const char* key, const QString& fallback) {
  QSettings s(kOrganization, kApplication);
  const QString v = s.value(key).toString().trimmed();
  return v.isEmpty() ? fallback : v;
}
}  // namespace

QString DefaultCadLink() {
#ifdef _WIN32
  return QStringLiteral("com");
#else
  return QStringLiteral("engine");
#endif
}

QString CadLinkSetting() { return Read("CadLink", DefaultCadLink()).toLower(); }

QString LayoutSetting() {
  return Read("Layout", QString::fromLatin1(DrawingLayoutName(kDefaultDrawingLayout))).toLower();
}

QString WebPageAddress() { return Read("WebPageAddress", QString::fromUtf8(kDefaultWebPageAddress)); }

QString DatabaseSetting() {
  if (!DatabaseOverride().isEmpty()) return DatabaseOverride();
  return Read("Database", QString::fromUtf8(kDefaultDatabase));
}

void SetDatabaseOverride(const QString& where) { DatabaseOverride() = where; }

}  // namespace virdal
