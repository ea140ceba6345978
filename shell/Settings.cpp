#include "shell/Settings.h"

#include "app/DrawingLayout.h"

#include <QSettings>
#include <QUrl>

#include <algorithm>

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

bool HasDatabaseOverride() { return !DatabaseOverride().isEmpty(); }

void StoreSetting(const char* key, const QVariant& value) {
  QSettings s(kOrganization, kApplication);
  s.setValue(key, value);
}

int PngResolutionSetting() {
  bool ok = false;
  const int dpi = Read("PngResolution", QString()).toInt(&ok);
  return ok ? std::clamp(dpi, kMinPngResolution, kMaxPngResolution) : kDefaultPngResolution;
}

QString DrawingsFolderSetting() { return Read("DrawingsFolder", QString()); }

QStringList RecentCatalogues() {
  QSettings s(kOrganization, kApplication);
  QStringList list;
  for (const QString& where : s.value("RecentCatalogues").toStringList())
    if (!where.trimmed().isEmpty() && !list.contains(where)) list << where;
  return list.mid(0, kRecentCatalogueCount);
}

QString CatalogueAddressWithoutPassword(const QString& where) {
  if (!where.contains(QStringLiteral("://"))) return where;
  const QUrl url(where);
  if (!url.isValid() || url.password().isEmpty()) return where;
  return url.toString(QUrl::RemovePassword);
}

void RememberOpenedCatalogue(const QString& opened, bool nextStart) {
  // A password typed into the address is for this run only, like the one the
  // program asks for: the settings keep the address without it.
  const QString where = CatalogueAddressWithoutPassword(opened);
  if (where.isEmpty()) return;
  QStringList list = RecentCatalogues();
  list.removeAll(where);
  list.prepend(where);
  StoreSetting("RecentCatalogues", list.mid(0, kRecentCatalogueCount));
  if (nextStart) StoreSetting("Database", where);
}

}  // namespace virdal
