#pragma once
// The program's settings (QSettings, organization and application "Virdal").
//   CadLink        "engine" (built-in drawing engine), "script" (script files
//                  into a folder), "com" (AutoCAD through COM, Windows only)
//   WebPageAddress the address the site labels open
//   Database       the catalogue: a file path or postgresql://USER@HOST:PORT/DBNAME
//   Layout         the sheet layout of drawings: "classic", "fitted" or "auto"
//   SqliteLocking  "exclusive" or "normal" locking of an SQLite catalogue file;
//                  unset: exclusive on a network file system (read by
//                  app/OpenCatalogue for the windows and virdal-cli alike)
//   PngResolution  the resolution a PNG of the drawing window is offered at
//   DrawingsFolder where the drawing window and «Чертежи сверл…» save first
//   DrawingFormat  the save dialog's format used last (its filter's text)
//   RecentCatalogues the catalogues opened last, newest first (five at most)
//   Windows/NAME   a window's size and place, as QWidget::saveGeometry gives it

#include <QString>
#include <QStringList>
#include <QVariant>

namespace virdal {

inline constexpr const char* kOrganization = "Virdal";
inline constexpr const char* kApplication = "Virdal";

// Default of CadLink: "com" on Windows, "engine" elsewhere.
QString DefaultCadLink();
inline constexpr const char* kDefaultWebPageAddress = "http://localhost/virdal";
inline constexpr const char* kDefaultDatabase = "sverla.db";

QString CadLinkSetting();
// Layout, "fitted" (kDefaultDrawingLayout) when not set.
QString LayoutSetting();
QString WebPageAddress();
// The catalogue: the command line's --db when given, else the setting.
QString DatabaseSetting();

// The value of --db for this run (not stored); empty clears it.
void SetDatabaseOverride(const QString& where);
bool HasDatabaseOverride();

// Stores a setting (the functions above read it at once).
void StoreSetting(const char* key, const QVariant& value);

inline constexpr int kDefaultPngResolution = 150;
inline constexpr int kMinPngResolution = 10;
inline constexpr int kMaxPngResolution = 1200;
// PngResolution, kept within kMinPngResolution … kMaxPngResolution.
int PngResolutionSetting();
// DrawingsFolder; empty when not set (the current folder is used then).
QString DrawingsFolderSetting();

inline constexpr int kRecentCatalogueCount = 5;
QStringList RecentCatalogues();
// A catalogue server's address without a password it may hold (a file path
// as it is): what is stored and shown.
QString CatalogueAddressWithoutPassword(const QString& where);
// The catalogue the windows opened: put first in RecentCatalogues and, with
// `nextStart` (not one --db gave for this run), written to Database.
void RememberOpenedCatalogue(const QString& where, bool nextStart);

}  // namespace virdal
