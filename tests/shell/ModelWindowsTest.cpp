// The drill's model in the windows, under Qt's offscreen platform: the
// drawing window's tab «Модель» made in the background, «Сохранить модель…»,
// and the design window's mass from the model with «Записать массу по
// модели» on a real SQLite catalogue. The models are the solid's where the
// build makes solids; the window's behaviour is also tried on a cylinder of
// the drill's shank (a model whose every number is known), given through
// the test's own maker.

#include "app/DrillModel.h"
#include "common/OutputTarget.h"
#include "common/WriteFile.h"
#include "shell/CadLinkFactory.h"
#include "shell/DesignWindow.h"
#include "shell/DrawingWindow.h"
#include "shell/DrawingsExport.h"
#include "shell/DrawingWindowLink.h"
#include "shell/ModelMassPanel.h"
#include "shell/ModelTab.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/SmallDrawing.h"
#include "cad/Dxf.h"
#include "cad/Template.h"
#include "sizing/SizeCalculation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <tuple>

using namespace virdal;
using namespace virdal::test;

namespace {

// The drill's shank as a closed cylinder of р5 × р4 along z.
model::Mesh ShankCylinder(const Sizes& s, int n = 64) {
  model::Mesh m;
  const double r = s.р5 / 2, length = s.р4;
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n; ++i)
      m.points.push_back({r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n), k * length});
  m.points.push_back({0, 0, 0});
  m.points.push_back({0, 0, length});
  const auto u = [](int i) { return static_cast<std::uint32_t>(i); };
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m.triangles.push_back({u(i), u(j), u(n + j)});
    m.triangles.push_back({u(i), u(n + j), u(n + i)});
    m.triangles.push_back({u(2 * n), u(j), u(i)});
    m.triangles.push_back({u(2 * n + 1), u(n + i), u(n + j)});
  }
  return m;
}

struct CylinderSolid : DrillModelSolid {
  explicit CylinderSolid(Sizes s) : sizes(s) {}
  model::Mesh Triangulate() const override { return ShankCylinder(sizes); }
  std::string FileBytes(ModelFileFormat f) const override {
    return f == ModelFileFormat::Step ? "ISO-10303-21;\ncylinder\n" : "solid cylinder\n";
  }
  Sizes sizes;
};

// A maker of shank cylinders (0,0042 kg each) that refuses drills of Ø5
// and over; while `hold` is set it waits until the test lets it go.
struct CylinderMaker {
  std::mutex lock;
  std::condition_variable released;
  bool hold = false;
  int made = 0;

  DrillModelMaker maker() {
    return [this](const Sizes& s, const PartTexts&) {
      std::unique_lock l(lock);
      released.wait(l, [&] { return !hold; });
      ++made;
      DrillModel m;
      if (s.р1 >= 5) {
        m.refusal = "Сверло не может быть таким, как на чертеже: проба отказа";
        return m;
      }
      m.solid = std::make_shared<CylinderSolid>(s);
      m.volumeMm3 = M_PI * s.р5 * s.р5 / 4 * s.р4;
      m.massKg = 0.0042;
      m.massText = "0,0042";
      m.densityGPerCm3 = 7.83;
      return m;
    };
  }
  void release() {
    {
      const std::lock_guard l(lock);
      hold = false;
    }
    released.notify_all();
  }
};

struct MakerInUse {
  explicit MakerInUse(DrillModelMaker m) { SetDrillModelMaker(std::move(m)); }
  ~MakerInUse() { SetDrillModelMaker(nullptr); }
};

DrillForDrawing Drill(double diameter, double depth) {
  DrillForDrawing d;
  d.sizes = CalculateSizes(diameter, depth);
  d.texts = {"000.000-01", "Сверло", "Сталь 9ХС", "1050-74", "0,120"};
  return d;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

bool IsWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// How many pixels of the picture are not white.
int Drawn(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += !IsWhite(image.pixel(x, y));
  return n;
}

}  // namespace

TEST(ModelTab, MadeInTheBackgroundWhileTheWindowAnswers) {
  CylinderMaker cylinders;
  cylinders.hold = true;
  const MakerInUse use(cylinders.maker());
  DrawingWindow w;
  w.resize(1000, 700);
  w.SetDrawing(std::make_shared<const cad::Drawing>(fixtures::SmallDrawing()), QString(), "000.000-01");
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(w.tabs()->count(), 2);
  EXPECT_EQ(w.tabs()->tabText(0), "Чертёж");
  EXPECT_EQ(w.tabs()->tabText(1), "Модель");
  EXPECT_EQ(w.modelTab()->statusText(), "Модель показывается для сверла, вычерченного из каталога.");
  EXPECT_FALSE(w.saveModelAction()->isEnabled());

  w.SetDrill(Drill(2.5, 14));
  w.tabs()->setCurrentIndex(1);
  // The model is held up in its thread: the window goes on answering.
  QElapsedTimer answered;
  answered.start();
  for (int i = 0; i < 20; ++i) QTest::qWait(10);
  EXPECT_LT(answered.elapsed(), 2000);
  EXPECT_TRUE(w.modelTab()->building());
  EXPECT_EQ(w.modelTab()->statusText(), "Модель сверла строится…");
  EXPECT_FALSE(w.saveModelAction()->isEnabled());
  EXPECT_THROW(w.SaveModelTo(QDir::temp().filePath("early.step")), std::runtime_error);

  cylinders.release();
  ASSERT_TRUE(WaitFor([&] { return !w.modelTab()->building(); }, 20000));
  EXPECT_TRUE(w.saveModelAction()->isEnabled());
  const QString status = w.modelTab()->statusText();
  EXPECT_TRUE(status.startsWith("Объём ") && status.contains("масса 0,0042 кг (Сталь 9ХС, 7,83 г/см³)"))
      << status.toStdString();
  // The picture: white about the part, the part drawn, a long shank wider
  // than tall.
  const QImage shown = w.modelTab()->pictureLabel()->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(IsWhite(shown.pixel(0, 0)));
  EXPECT_GT(Drawn(shown), shown.width() * shown.height() / 50);
  EXPECT_EQ(cylinders.made, 1);
}

TEST(ModelTab, OnlyTheNewestDrillIsMadeAndARefusalSaysWhy) {
  CylinderMaker cylinders;
  cylinders.hold = true;
  const MakerInUse use(cylinders.maker());
  DrawingWindow w;
  w.SetDrill(Drill(2.5, 14));
  w.SetDrill(Drill(3, 10));
  w.SetDrill(Drill(5, 70));  // refused by the maker
  cylinders.release();
  ASSERT_TRUE(WaitFor([&] { return !w.modelTab()->building(); }, 20000));
  // The first one was under way; of the two that waited only the newest.
  EXPECT_EQ(cylinders.made, 2);
  EXPECT_EQ(w.modelTab()->statusText(),
            "Модель не построена. Сверло не может быть таким, как на чертеже: проба отказа");
  EXPECT_FALSE(w.saveModelAction()->isEnabled());
  EXPECT_TRUE(w.modelTab()->pictureLabel()->pixmap().isNull());
  EXPECT_THROW(w.SaveModelTo(QDir::temp().filePath("refused.step")), std::runtime_error);
}

TEST(SaveModel, BothFormatsThroughTheWriterAndNeverOverTheCatalogue) {
  CylinderMaker cylinders;
  const MakerInUse use(cylinders.maker());
  QTemporaryDir dir;
  DrawingWindow w;
  w.SetDrawing(std::make_shared<const cad::Drawing>(fixtures::SmallDrawing()), QString(), "000.000-01");
  w.SetDrill(Drill(2.5, 14));
  ASSERT_TRUE(WaitFor([&] { return w.saveModelAction()->isEnabled(); }, 20000));
  EXPECT_EQ(w.SuggestedModelFileName(), "000.000-01.step");
  EXPECT_EQ(DrawingWindow::ModelSaveFilters(),
            QStringList({"Модель STEP (*.step *.stp)", "Модель STL (*.stl)"}));

  // The dialog's choice: a name without an extension takes its filter's.
  struct Case {
    QString name, filter, written, start;
  } cases[] = {{"a", "Модель STL (*.stl)", "a.stl", "solid "},
               {"b", "Модель STEP (*.step *.stp)", "b.step", "ISO-10303-21;"},
               {"c.STP", "Модель STL (*.stl)", "c.STP", "ISO-10303-21;"}};
  for (const Case& c : cases) {
    QString offered;
    DrawingWindow::SetSaveDialog([&](QWidget*, const QString& suggested, const QStringList&) {
      offered = suggested;
      return DrawingWindow::SaveChoice{dir.filePath(c.name), c.filter};
    });
    w.saveModelAction()->trigger();
    DrawingWindow::SetSaveDialog(nullptr);
    EXPECT_TRUE(offered.endsWith("/000.000-01.step")) << offered.toStdString();
    QFile f(dir.filePath(c.written));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written.toStdString();
    EXPECT_TRUE(f.readAll().startsWith(c.start.toUtf8())) << c.written.toStdString();
  }

  // Another extension is refused; so is the open catalogue, even under a
  // model's name or through a link, and it is left as it was.
  EXPECT_THROW(w.SaveModelTo(dir.filePath("model.dxf")), std::runtime_error);
  const QString catalogue = dir.filePath("drills.step");
  WriteFileReplacing(catalogue.toStdString(), "catalogue");
  ProtectFromOutput(catalogue.toStdString());
  ASSERT_TRUE(QFile::link(catalogue, dir.filePath("link.stl")));
  for (const QString& target : {catalogue, dir.filePath("link.stl")}) {
    try {
      w.SaveModelTo(target);
      ADD_FAILURE() << "written: " << target.toStdString();
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("каталог")) << e.what();
    }
  }
  QFile f(catalogue);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "catalogue");
}

namespace {

// The window link of the built-in engine, on a template of the test's own.
struct WindowLinkOnTemplate : DrawingWindowLink {
  WindowLinkOnTemplate(QWidget* parent, std::string templ) : DrawingWindowLink(parent), templ_(std::move(templ)) {}
  void AddDocument(const std::string&) override { DrawingWindowLink::AddDocument(templ_); }
  std::string templ_;
};

std::unique_ptr<DesignWindow> ShownDesignWindow() {
  auto form = std::make_unique<DesignWindow>();
  form->show();
  QCoreApplication::processEvents();
  return form;
}

QString MassInCatalogue(const TempCatalogue& cat, int id) {
  return cat.value(QStringLiteral("SELECT \"масса_детали\" FROM \"Детали\" WHERE id = %1").arg(id)).toString();
}

}  // namespace

TEST(DesignWindowMass, ShownBesideTheCatalogueAndWrittenOnlyWhenAsked) {
  CylinderMaker cylinders;
  const MakerInUse use(cylinders.maker());
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {6, 36}});
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  ModelMassPanel* panel = f->massPanel();
  EXPECT_FALSE(panel->isVisible());
  c.earlierDrill->click();
  ChooseListed(*f, 0);
  EXPECT_TRUE(panel->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !panel->building(); }, 20000));
  EXPECT_EQ(panel->massLabel()->text(), "Масса по модели: 0,0042 кг (в каталоге: 0,120)");
  // Choosing the drill changed nothing in the catalogue.
  EXPECT_EQ(MassInCatalogue(cat, ids[0]), "0,120");
  ASSERT_TRUE(panel->writeButton()->isEnabled());
  panel->writeButton()->click();
  EXPECT_EQ(MassInCatalogue(cat, ids[0]), "0,0042");
  EXPECT_EQ(MassInCatalogue(cat, ids[1]), "0,120");
  EXPECT_EQ(panel->massLabel()->text(), "Масса по модели: 0,0042 кг (в каталоге: 0,0042)");
  EXPECT_FALSE(panel->writeButton()->isEnabled());

  // A drill whose model is refused: the reason, and nothing to write.
  ChooseListed(*f, 1);
  ASSERT_TRUE(WaitFor([&] { return !panel->building(); }, 20000));
  EXPECT_EQ(panel->massLabel()->text(),
            "Масса по модели не рассчитана: Сверло не может быть таким, как на чертеже: проба отказа "
            "(в каталоге: 0,120)");
  EXPECT_FALSE(panel->writeButton()->isEnabled());

  // The drill's row changed by another designer after it was shown: the
  // write is refused with the store's message, the other's value kept and
  // shown; a second click writes over it knowingly.
  cat.exec(QStringLiteral("UPDATE \"Детали\" SET \"масса_детали\" = '0,120' WHERE id = %1").arg(ids[0]));
  ChooseListed(*f, 0);
  ASSERT_TRUE(WaitFor([&] { return !panel->building(); }, 20000));
  cat.exec(QStringLiteral("UPDATE \"Детали\" SET \"масса_детали\" = '0,5' WHERE id = %1").arg(ids[0]));
  ASSERT_TRUE(panel->writeButton()->isEnabled());
  EXPECT_TRUE(rec.messages.empty()) << rec.texts().join("; ").toStdString();
  panel->writeButton()->click();
  EXPECT_EQ(MassInCatalogue(cat, ids[0]), "0,5");
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_TRUE(rec.messages[0].text.contains("изменено другим пользователем")) << rec.messages[0].text.toStdString();
  EXPECT_EQ(panel->massLabel()->text(), "Масса по модели: 0,0042 кг (в каталоге: 0,5)");
  panel->writeButton()->click();
  EXPECT_EQ(MassInCatalogue(cat, ids[0]), "0,0042");
  rec.clear();

  // A new drill designed in the window gets its mass shown too.
  DesignInWindow(*f, "3", "12");
  EXPECT_TRUE(panel->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !panel->building(); }, 20000));
  EXPECT_EQ(panel->massLabel()->text(), "Масса по модели: 0,0042 кг (в каталоге: 0,120)");
}

// «Вычертить» through the built-in engine: the drawing window makes the
// model of the drill it shows.
TEST(DesignWindowMass, TheDrawingWindowMakesTheDrawnDrillsModel) {
  CylinderMaker cylinders;
  const MakerInUse use(cylinders.maker());
  TempCatalogue cat;
  cat.design({{2.5, 14}});
  MessageRecorder rec;
  QTemporaryDir dir;
  const QString templ = dir.filePath("Shablon.dxf");
  cad::WriteDxf(cad::MakeTemplate(), templ.toStdString());
  WindowLinkOnTemplate* link = nullptr;
  SetCadLinkMaker([&](const QString&, QWidget* parent) {
    auto made = std::make_unique<WindowLinkOnTemplate>(parent, templ.toStdString());
    link = made.get();
    return made;
  });
  auto f = ShownDesignWindow();
  const DesignControls c(*f);
  c.earlierDrill->click();
  ChooseListed(*f, 0);
  c.draw->click();
  SetCadLinkMaker(nullptr);
  ASSERT_TRUE(link && link->window());
  DrawingWindow* w = link->window();
  ASSERT_TRUE(WaitFor([&] { return w->saveModelAction()->isEnabled(); }, 20000));
  EXPECT_TRUE(w->modelTab()->statusText().contains("масса 0,0042 кг")) << w->modelTab()->statusText().toStdString();
  link->CloseAutoCad();
}

// The solid itself, where the build makes solids: the tab shows it, and
// «Сохранить модель…» writes a STEP file naming the drill.
TEST(ModelTab, TheDrillsOwnSolid) {
  if (!DrillModelsAvailable()) {
    // Without the solid's kernel the tab says so.
    DrawingWindow w;
    w.SetDrill(Drill(2.5, 14));
    ASSERT_TRUE(WaitFor([&] { return !w.modelTab()->building(); }, 20000));
    EXPECT_TRUE(w.modelTab()->statusText().startsWith("Модель не построена. ")) << w.modelTab()->statusText().toStdString();
    EXPECT_FALSE(w.saveModelAction()->isEnabled());
    GTEST_SKIP() << "this build makes no solids";
  }
  QTemporaryDir dir;
  DrawingWindow w;
  w.SetDrawing(std::make_shared<const cad::Drawing>(fixtures::SmallDrawing()), QString(), "000.000-01");
  w.SetDrill(Drill(2.5, 14));
  ASSERT_TRUE(WaitFor([&] { return !w.modelTab()->building(); }, 120000));
  ASSERT_TRUE(w.saveModelAction()->isEnabled()) << w.modelTab()->statusText().toStdString();
  const QImage shown = w.modelTab()->built()->picture;
  EXPECT_TRUE(IsWhite(shown.pixel(0, 0)));
  EXPECT_GT(Drawn(shown), shown.width() * shown.height() / 100);
  const QString path = dir.filePath("000.000-01.step");
  w.SaveModelTo(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray step = f.readAll();
  EXPECT_TRUE(step.startsWith("ISO-10303-21;"));
  EXPECT_TRUE(step.contains("AUTOMOTIVE_DESIGN"));  // AP214
  EXPECT_TRUE(step.contains("MANIFOLD_SOLID_BREP"));
}

// «Чертежи сверл…» makes the drills' models too: a file each in the folder,
// named as the drawings are; a drill whose model is refused is named with
// the reason, and the others are made.
TEST(DrawingsExport, ModelsAsStepOrStlIntoAFolder) {
  CylinderMaker cylinders;
  const MakerInUse use(cylinders.maker());
  {
    DrawingsExportDialog d(DrawingsExportRequest{});
    QStringList formats;
    for (int i = 0; i < d.formatList()->count(); ++i) formats << d.formatList()->itemText(i);
    EXPECT_TRUE(formats.contains("STEP (модель)") && formats.contains("STL (модель)")) << formats.join('|').toStdString();
    d.formatList()->setCurrentText("STL (модель)");
    EXPECT_EQ(d.request().format, DrawingFormat::Stl);
    EXPECT_FALSE(d.dpiBox()->isEnabled());
  }
  TempCatalogue cat;
  const std::vector<int> ids = cat.design({{2.5, 14}, {6, 36}, {3, 12}});
  QTemporaryDir dir;
  MessageRecorder rec;
  auto f = ShownDesignWindow();
  for (const auto& [format, ext, start] :
       {std::tuple{DrawingFormat::Step, "step", "ISO-10303-21;"}, std::tuple{DrawingFormat::Stl, "stl", "solid "}}) {
    DrawingsExportRequest request;
    request.folder = dir.filePath(ext);
    request.format = format;
    DesignWindow::SetDrawingsExportChooser([&](QWidget*, const DrawingsExportRequest&) { return request; });
    rec.clear();
    f->findChild<QAction*>("drawingsAction")->trigger();
    DesignWindow::SetDrawingsExportChooser(nullptr);
    const QStringList files = QDir(request.folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({QString("000.000-01.") + ext, QString("000.000-03.") + ext}));
    for (const QString& name : files) {
      QFile file(QDir(request.folder).filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_TRUE(file.readAll().startsWith(start));
    }
    ASSERT_EQ(rec.messages.size(), 1u);
    const QString note = rec.messages[0].text;
    EXPECT_TRUE(note.startsWith(QStringLiteral("Моделей %1 в папке ").arg(QString(ext).toUpper())) &&
                note.contains(": 2.") && note.contains("Не удалось построить: 1") &&
                note.contains(QStringLiteral("id=%1").arg(ids[1])) && note.contains("проба отказа"))
        << note.toStdString();
  }
}
