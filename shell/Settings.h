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

#include <QString>

namespace virdal {

inline constexpr const char* kOrganization = "Virdal";
inline constexpr const char* kApplication = "Virdal";

// Default of CadLink: "com" on Windows, "engine" elsewhere.
QString DefaultCadLink();
inline constexpr const char* kDefaultWebPageAddress = "http://localhost/virdal";
inline constexpr const char* kDefaultDatabase = "sverla.db";

QString CadLinkSetting();
// Layout, "auto" when not set.
QString LayoutSetting();
QString WebPageAddress();
// The catalogue: the command line's --db when given, else the setting.
QString DatabaseSetting();

// The value of --db for this run (not stored); empty clears it.
void SetDatabaseOverride(const QString& where);

}  // namespace virdal
