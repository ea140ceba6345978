#pragma once
// The design window: the two modes (a new drill, an earlier drill), the hole's
// diameter and depth, the drill list, the 14 size labels over the picture of
// the drawing, and the commands to calculate, draw and close the CAD program.
// The jobs themselves are app/'s: the window reads its controls, calls them
// and shows what they return.

#include "acad/CadLink.h"
#include "shell/CatalogueConnection.h"
#include "shell/DrawingsExport.h"
#include "app/HoleInput.h"
#include "sizing/Sizes.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace virdal {

class DrillListFind;
class DrillListModel;
class ModelMassPanel;

class DesignWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit DesignWindow(QWidget* parent = nullptr);
  ~DesignWindow() override;

  // The working state of the run.
  double holeDiameter() const { return holeDiameter_; }
  double holeDepth() const { return holeDepth_; }
  const virdal::Sizes& sizes() const { return sizes_; }
  int selectedDrillId() const { return selectedDrillId_; }
  const QString& selectedDrillText() const { return selectedDrillText_; }

  // The catalogue of the run, shared with the drill table window.
  CatalogueConnection& catalogue() { return catalogue_; }

  // The label of size рn, n = 1 … 14.
  QLabel* sizeLabel(int n) const { return sizeLabels_[n - 1]; }
  // The chosen drill's mass from its model, and «Записать массу по модели».
  ModelMassPanel* massPanel() const { return massPanel_; }

  // Leaving the diameter or the depth edit: its number is read and checked.
  void readDiameter();
  void readDepth();

  // Where the import command reads from (tests answer the file dialog).
  static void SetImportFileChooser(std::function<QString(QWidget*)> chooser);
  // What «Чертежи сверл…» is to draw (nothing: cancelled); tests answer it
  // instead of the dialog, which opens with `suggested`.
  using DrawingsExportChooser = std::function<std::optional<DrawingsExportRequest>(
      QWidget* parent, const DrawingsExportRequest& suggested)>;
  static void SetDrawingsExportChooser(DrawingsExportChooser chooser);

 signals:
  // The user confirmed the end of the program.
  void terminateRequested();
  // The menu asks for the About window and the drill table window.
  void aboutRequested();
  void drillTableRequested();
  // Another catalogue was opened in the window.
  void catalogueSwitched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void buildMenu();
  void layOutPicture();

  void resetDesignForm();
  // Which size of the hole an edit holds.
  HoleDimension dimensionOf(const QLineEdit* edit) const;
  // The number in `edit`, or nothing when its text is not a number; a
  // refused text gets its message, and the focus goes back into the edit.
  std::optional<double> readEditNumber(QLineEdit* edit);
  void readHoleSize(QLineEdit* edit, double& size, std::optional<HoleInputProblem>& problem);
  void fillDrillList();
  // Shows the sizes of the chosen drill; false when it has none (no sizes row).
  bool showDrillSizes();
  // The note over the foot of the picture; empty hides it.
  void setDrillNote(const QString& text);

  void depthChanged();
  void chooseNewDrillMode();
  void chooseEarlierDrillMode();
  void focusDrillList();
  bool moveBetweenModes(QRadioButton* from, int key);
  void chooseListedDrill();
  void keepChosenDrillText();
  // A stored drill shown: the edits' hole is not its hole, so they show
  // nothing until the new-drill mode brings their texts back.
  void holdHoleTexts();
  void restoreHoleTexts();
  bool completeDrillList(const QString& typed);
  void calculateDrill();
  // Chooses a stored drill in the list, as a click on its entry would.
  void chooseStoredDrill(const DesignedDrill& stored);
  void drawDrill();
  void closeCad();
  void askToExit();
  void importCatalogue();
  void askForCatalogue(bool create);
  void switchCatalogue(const QString& where, bool create);
  void fillRecentMenu();
  void showCatalogueWhere();
  void editSettings();
  // The buttons and menu items of drawing named for the CAD link set.
  void nameDrawingCommands();
  void exportDrawings();
  // Runs a handler's work; a failure shows the error box and ends it.
  template <class F>
  bool guarded(F&& work);

  // The working state.
  double holeDiameter_ = 0;
  double holeDepth_ = 0;
  virdal::Sizes sizes_;
  int selectedDrillId_ = 0;
  QString selectedDrillText_;
  std::unique_ptr<CadLink> cadLink_;
  CatalogueConnection catalogue_{this};
  // The problem of the text each edit held when it was last left, if any.
  std::optional<HoleInputProblem> diameterProblem_;
  std::optional<HoleInputProblem> depthProblem_;

  QGroupBox* inputBox_ = nullptr;
  QRadioButton* newDrillButton_ = nullptr;
  QRadioButton* earlierDrillButton_ = nullptr;
  QLineEdit* diameterEdit_ = nullptr;
  QLineEdit* depthEdit_ = nullptr;
  QComboBox* drillList_ = nullptr;
  DrillListModel* drillModel_ = nullptr;  // the list's rows, read as they are shown
  DrillListFind* drillFind_ = nullptr;    // the find beside the list
  QGroupBox* pictureBox_ = nullptr;
  QWidget* pictureBackdrop_ = nullptr;  // the picture's white field
  QLabel* picture_ = nullptr;
  std::array<QLabel*, 14> sizeLabels_{};
  QFrame* commandPanel_ = nullptr;
  QPushButton* calculateButton_ = nullptr;
  QPushButton* drawButton_ = nullptr;
  QPushButton* closeCadButton_ = nullptr;
  QLabel* drillNote_ = nullptr;
  ModelMassPanel* massPanel_ = nullptr;
  bool chosenDrillDrawable_ = true;  // the drill chosen last has its sizes

  QAction* calculateAction_ = nullptr;
  QAction* drillTableAction_ = nullptr;
  QAction* drawAction_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QMenu* catalogueMenu_ = nullptr;
  QAction* importAction_ = nullptr;
  QAction* drawingsAction_ = nullptr;
  QAction* openCatalogueAction_ = nullptr;
  QAction* createCatalogueAction_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QLabel* catalogueLabel_ = nullptr;  // the status bar's field with the catalogue
  // What «Чертежи сверл…» was last asked for in this run.
  std::optional<DrawingsExportRequest> lastExport_;

  // The edits' texts while a stored drill is shown (holeTextsHeld_).
  QString heldDiameterText_;
  QString heldDepthText_;
  bool holeTextsHeld_ = false;

  bool activated_ = false;
  bool terminating_ = false;
  bool inExit_ = false;
  QWidget* focusedEdit_ = nullptr;
  // The cursor was put into the diameter by the new-drill mode, and nothing
  // has been typed there since.
  bool diameterPlaced_ = false;
};

}  // namespace virdal
