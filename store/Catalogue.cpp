#include "Catalogue.h"

namespace virdal {
Catalogue::Catalogue(const QString& where) : where_(where) { open(); }
Catalogue::~Catalogue() = default;
void Catalogue::open() { throw CatalogueError("not built yet"); }
QSqlDatabase Catalogue::database() const { return {}; }
void Catalogue::reconnect() {}
std::vector<DrillListEntry> Catalogue::drillList() { return {}; }
std::array<QString, 14> Catalogue::sizeTexts(int) { return {}; }
DesignedDrill Catalogue::appendDrill(const Sizes&) { return {}; }
DrillForDrawing Catalogue::loadDrillForDrawing(int) { return {}; }
}  // namespace virdal
