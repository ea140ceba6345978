#include "Command.h"

#include "Ascii.h"
#include "Limits.h"

#include <map>

namespace virdal::cad {

Entity* Session::add(Shape shape, const Reply& reply) {
  if (!roomFor(1, reply)) return nullptr;
  Entity e;
  e.layer = drawing.currentLayer;
  e.shape = std::move(shape);
  return &drawing.add(std::move(e));
}

bool Session::roomFor(std::size_t count, const Reply& reply) {
  if (drawing.entities.size() <= limits::kMaxEntities && count <= limits::kMaxEntities - drawing.entities.size())
    return true;
  line.refuse(reply, "в чертеже не может быть больше " + std::to_string(limits::kMaxEntities) + " объектов.");
  return false;
}

double RotationOf(const Reply& r, Point base) {
  return NormalAngle(r.kind == Reply::Number ? r.number : r.kind == Reply::Point ? AngleOf(r.point - base) : 0);
}

std::unique_ptr<Command> MakeCommand(std::string_view typed, Session& session, std::string& shown) {
  using Factory = std::unique_ptr<Command> (*)(Session&);
  static const std::map<std::string, Factory, std::less<>> kCommands = {
      {"-layer", MakeLayer},       {"layer", MakeLayer},         {"-la", MakeLayer},
      {"line", MakeLine},          {"l", MakeLine},              {"arc", MakeArc},
      {"a", MakeArc},              {"circle", MakeCircle},       {"c", MakeCircle},
      {"mirror", MakeMirror},      {"mi", MakeMirror},           {"erase", MakeErase},
      {"e", MakeErase},            {"-dimstyle", MakeDimStyle},  {"dimstyle", MakeDimStyle},
      {"dimlinear", MakeDimLinear}, {"dli", MakeDimLinear},      {"dimaligned", MakeDimAligned},
      {"dal", MakeDimAligned},     {"dimradius", MakeDimRadius}, {"dra", MakeDimRadius},
      {"dimangular", MakeDimAngular}, {"dan", MakeDimAngular},   {"-insert", MakeInsert},
      {"insert", MakeInsert},      {"-i", MakeInsert},           {"spline", MakeSpline},
      {"spl", MakeSpline},         {"-text", MakeText},          {"text", MakeText},
      {"dtext", MakeText},         {"dt", MakeText},             {"pline", MakePline},
      {"pl", MakePline},           {"-hatch", MakeHatch},        {"-h", MakeHatch},
  };
  size_t k = 0;
  while (k < typed.size() && (typed[k] == '_' || typed[k] == '.')) ++k;
  const std::string key = AsciiLower(std::string(typed.substr(k)));
  auto it = kCommands.find(key);
  if (it == kCommands.end()) return nullptr;
  shown = AsciiUpper(key);
  return it->second(session);
}

}  // namespace virdal::cad
