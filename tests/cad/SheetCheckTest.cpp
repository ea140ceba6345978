// The sheet check on hand-made drawings that break one rule each, the staged
// run that tells which stage made an entity, and the angular dimensions'
// extension lines.

#include "tests/cad/CadTestSupport.h"
#include "cad/SheetCheck.h"
#include "cad/StagedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace virdal::cad::test {
namespace {

// A drawing on the template with parts whose entities the cases add.
struct Sheet {
  Drawing d = MakeTemplate();
  std::vector<SheetPart> parts;

  // Starts a part; what is added until the next one belongs to it.
  void part(const std::string& name, bool view = true) {
    if (!parts.empty()) parts.back().end = d.nextHandle;
    parts.push_back({name, d.nextHandle, d.nextHandle, view, false, 0, {}});
  }
  void line(Point a, Point b, const std::string& layer = "Osnovnie") {
    Entity e;
    e.layer = layer;
    e.shape = Line{a, b};
    d.add(e);
  }
  void text(Point at, const std::string& s, double height = 5, double rotation = 0) {
    Entity e;
    e.layer = "Text";
    Text t;
    t.insert = t.align = at;
    t.height = height;
    t.rotation = rotation;
    t.text = s;
    e.shape = t;
    d.add(e);
  }
  SheetReport check() {
    parts.back().end = d.nextHandle;
    return CheckSheet(d, parts);
  }
};

struct Case {
  const char* name;
  std::function<void(Sheet&)> draw;
  Severity severity;
  Rule rule;
  const char* says;  // a piece of the message
  std::size_t count = 1;  // violations in all
};

TEST(SheetCheck, NamesEachBrokenRule) {
  const std::vector<Case> cases = {
      {"line past the frame",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({10, 300}, {200, 300});
       },
       Severity::Gross, Rule::OutsideField, "вне поля чертежа — вид 1: отрезок (слой Osnovnie)"},
      {"text running out at the top",
       [](Sheet& s) {
         s.part("вид 1");
         s.text({300, 586}, "Сечение", 7);
       },
       Severity::Gross, Rule::OutsideField, "текст «Сечение»"},
      {"outline through the title block",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({600, 30}, {700, 30});
       },
       Severity::Gross, Rule::InSheetZone, "в зоне листа «основная надпись»"},
      {"outline through the designation box",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({40, 560}, {40, 580});
       },
       Severity::Gross, Rule::InSheetZone, "«обозначение в углу листа»"},
      {"outline through the technical requirements",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({700, 90}, {700, 200});
         s.part("лист", false);
         s.text({650, 130}, "1. Биение диаметра 2,5 относительно диаметра", 4.5);
       },
       Severity::Gross, Rule::InSheetZone, "«технические требования»", 2},  // and the text on the line
      {"two views over each other",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({100, 300}, {300, 300});
         s.line({100, 300}, {100, 350});
         s.part("вид 2");
         s.line({250, 320}, {400, 420});
       },
       Severity::Gross, Rule::ViewsIntersect, "виды пересекаются — вид 1 и вид 2"},
      {"a view's text on another view's outline",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({100, 300}, {300, 300});
         s.part("вид 2");
         s.text({150, 298}, "A-A", 7);
       },
       Severity::Gross, Rule::OnOtherViewOutline, "на контуре другого вида — вид 2: текст «A-A»",
       3},  // the views' areas meet too, and the text is on an outline
      {"a text crossing its own view's axis",
       [](Sheet& s) {
         s.part("вид 1");
         s.line({100, 300}, {300, 300}, "Osevie");
         s.text({150, 298}, "Ø2,5", 5);
       },
       Severity::Strict, Rule::TextOnOutline, "пересекает вид 1: отрезок (слой Osevie)"},
      {"two texts over each other",
       [](Sheet& s) {
         s.part("вид 1");
         s.text({150, 300}, "84h14", 3.5);
         s.text({154, 301}, "15", 3.5);
       },
       Severity::Strict, Rule::TextsOverlap, "тексты накладываются — вид 1: текст «84h14»"},
  };
  for (const Case& c : cases) {
    Sheet s;
    c.draw(s);
    const SheetReport r = s.check();
    EXPECT_EQ(r.violations.size(), c.count) << c.name << ":\n" << r.text();
    const auto v = std::find_if(r.violations.begin(), r.violations.end(),
                                [&](const Violation& x) { return x.rule == c.rule; });
    ASSERT_NE(v, r.violations.end()) << c.name << ":\n" << r.text();
    EXPECT_EQ(v->severity, c.severity) << c.name;
    EXPECT_NE(v->text.find(c.says), std::string::npos) << c.name << ": " << v->text;
    // The severity is data; the report's line words it.
    EXPECT_EQ(v->line(), std::string(c.severity == Severity::Gross ? "грубое: " : "строгое: ") + v->text);
    EXPECT_EQ(v->text.find("грубое"), std::string::npos) << v->text;
  }
}

// What only touches or comes near is no violation: a line ending on the
// frame, a text just above a line, texts side by side, a dimension line under
// its own text, the template's own texts.
TEST(SheetCheck, TouchingIsNotCrossing) {
  Sheet s;
  s.part("вид 1");
  s.line({20, 300}, {200, 300});
  s.line({200, 300}, {200, 589});
  s.text({100, 301}, "84h14", 3.5);
  s.text({130, 301}, "15", 3.5);
  s.text({98, 302}, "Ø7,5h6", 3.5, 90);
  Entity dim;
  dim.layer = "Razmery";
  Dimension d;
  d.kind = DimKind::Linear;
  d.style = "Den_stil";
  d.p1 = {300, 300};
  d.p2 = {400, 300};
  d.location = {350, 320};
  d.text = "100h14";
  dim.shape = d;
  s.d.add(dim);
  const SheetReport r = s.check();
  EXPECT_TRUE(r.violations.empty()) << r.text();
}

// Running a script stage by stage makes the very drawing one run makes, and
// says which stage made each entity.
TEST(StagedRun, SameDrawingAsOneRunWithEachEntitysStage) {
  DrawingScriptStages stages;
  const std::string script = BuildDrawingScript(RealSizes(), NewDrillTexts(), ',', stages);
  Drawing whole = MakeTemplate();
  const std::vector<Message> messages = RunScript(whole, script);
  Drawing staged = MakeTemplate();
  std::vector<ScriptStage> pieces;
  for (const DrawingScriptStage& st : stages) pieces.push_back({st.name, st.begin});
  const StagedRun run = RunScriptInStages(staged, script, pieces);

  ASSERT_EQ(staged.entities.size(), whole.entities.size());
  for (std::size_t i = 0; i < whole.entities.size(); ++i) {
    EXPECT_EQ(staged.entities[i].handle, whole.entities[i].handle);
    EXPECT_EQ(staged.entities[i].layer, whole.entities[i].layer);
    EXPECT_EQ(staged.entities[i].shape.index(), whole.entities[i].shape.index());
  }
  ASSERT_EQ(run.messages.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(run.messages[i].position, messages[i].position);
    EXPECT_EQ(run.messages[i].text, messages[i].text);
  }
  // The handles a01 … a09 name entities of the stages that set them.
  ASSERT_EQ(run.stages.size(), kDrawingScriptStageCount);
  for (const Entity& e : staged.entities) {
    const int st = run.stageOf(e.handle);
    if (st < 0) {
      EXPECT_LT(&e - staged.entities.data(), static_cast<long>(staged.templateEntities));
      continue;
    }
    if (std::holds_alternative<Circle>(e.shape)) {
      EXPECT_EQ(run.stages[st].name, "section-a-a");
    }
    if (std::holds_alternative<Arc>(e.shape)) {
      EXPECT_EQ(run.stages[st].name, "main-view-outline");
    }
    if (std::holds_alternative<Text>(e.shape) && std::get<Text>(e.shape).text == "B (M10:1)") {
      EXPECT_EQ(run.stages[st].name, "view-b");
    }
  }
  EXPECT_EQ(run.stages.back().name, "texts");
  EXPECT_EQ(run.stages.back().end, staged.nextHandle);
}

// The extension lines of an angular dimension run along the measured lines,
// each from the line's nearer end out to the arc, where a line does not reach
// it: view B's 45° along its inclined edge, section A-A's 20° along the edge
// and along the centre line, none along the other line's direction.
// Every extension line of an angular dimension runs along a measured line,
// from the line's end nearer the arc to just past the arc; a line the arc
// crosses gets none.
void ExpectExtensionsAlongTheLines(const Drawing& d, const Dimension& dim, const std::string& name) {
  const DimStyle& st = *d.findDimStyle(dim.style);
  Point v;
  double s = 0, en = 0;
  ASSERT_TRUE(AngularSector(dim, v, s, en)) << name;
  const double r = Distance(v, dim.location);
  std::vector<Line> extensions;
  for (const Entity& part : DimensionGeometry(d, dim))
    if (const auto* l = std::get_if<Line>(&part.shape)) extensions.push_back(*l);
  std::size_t expected = 0;
  for (auto [a, b] : {std::pair{dim.p1, dim.p2}, std::pair{dim.p3, dim.p4}}) {
    // The sector's ray this line lies on, and the line's ends along it
    // (negative: behind the vertex).
    Point u;
    bool onRay = false;
    for (double ray : {s, en}) {
      u = Direction(ray);
      const Point w = b - a;
      if (std::abs(u.x * w.y - u.y * w.x) <= 1e-9 * Length(w)) {
        onRay = true;
        break;
      }
    }
    ASSERT_TRUE(onRay) << name;
    const double ta = (a.x - v.x) * u.x + (a.y - v.y) * u.y, tb = (b.x - v.x) * u.x + (b.y - v.y) * u.y;
    const double lo = std::min(ta, tb), hi = std::max(ta, tb);
    if (r >= lo - 1e-9 && r <= hi + 1e-9) continue;
    ++expected;
    const double from = r > hi ? hi + st.extOffset : lo - st.extOffset;
    const double to = r > hi ? r + st.extBeyond : r - st.extBeyond;
    bool found = false;
    for (const Line& x : extensions) {
      const double xa = (x.a.x - v.x) * u.x + (x.a.y - v.y) * u.y, xb = (x.b.x - v.x) * u.x + (x.b.y - v.y) * u.y;
      const double offA = std::abs((x.a.x - v.x) * u.y - (x.a.y - v.y) * u.x);
      const double offB = std::abs((x.b.x - v.x) * u.y - (x.b.y - v.y) * u.x);
      if (offA > 1e-6 || offB > 1e-6) continue;
      EXPECT_NEAR(std::min(xa, xb), std::min(from, to), 1e-6) << name;
      EXPECT_NEAR(std::max(xa, xb), std::max(from, to), 1e-6) << name;
      found = true;
    }
    EXPECT_TRUE(found) << name << ": no extension along a measured line";
  }
  EXPECT_EQ(extensions.size(), expected) << name;
}

TEST(AngularDimension, ExtensionLinesRunAlongTheirLinesToTheArc) {
  // The reference drill's 45° (view B) and 20° (section A-A), whose lines
  // stop short of their arcs.
  Drawing d = MakeTemplate();
  RunScript(d, RealScript());
  int checked = 0;
  for (const Entity& e : d.entities) {
    const auto* dim = std::get_if<Dimension>(&e.shape);
    if (!dim || dim->kind != DimKind::Angular) continue;
    const std::string text = dim->text.substr(0, 3);
    if (text != "45%" && text != "20%") continue;
    ExpectExtensionsAlongTheLines(d, *dim, text);
    ++checked;
  }
  EXPECT_EQ(checked, 2);

  // Lines from (10; 0) to (20; 0) and from (10; 10) to (20; 20), the vertex
  // at the origin: arcs beyond the lines, short of them, across one of them,
  // and on the far side of the vertex (the opposite angle: extensions from
  // the lines' near ends through the vertex).
  const struct {
    const char* name;
    const char* location;
  } arcs[] = {{"beyond", "30,5"}, {"short", "5,2"}, {"across one", "12,2"}, {"opposite", "-5,-2"}};
  for (const auto& arc : arcs) {
    const RunResult run = RunTyped(std::string("_.-layer⏎_s⏎Osnovnie⏎⏎_.line⏎10,0⏎20,0⏎⏎(setq l1 (entlast)) "
                                               "_.line⏎10,10⏎20,20⏎⏎(setq l2 (entlast)) "
                                               "_.-layer⏎_s⏎Razmery⏎⏎_.-dimstyle⏎⏎Den_stil⏎"
                                               "_.dimangular⏎(list l1 (list 15 0))⏎(list l2 (list 15 15))⏎") +
                                   arc.location + "⏎");
    EXPECT_TRUE(run.messages.empty()) << arc.name << ": " << run.messages.front().text;
    const Dimension* dim = nullptr;
    for (const Entity& e : run.d.entities)
      if (const auto* x = std::get_if<Dimension>(&e.shape)) dim = x;
    ASSERT_NE(dim, nullptr) << arc.name;
    ExpectExtensionsAlongTheLines(run.d, *dim, arc.name);
  }
}

}  // namespace
}  // namespace virdal::cad::test
