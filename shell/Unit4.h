#pragma once
// The design window: the two modes (a new drill, an earlier drill), the hole's
// diameter and depth, the drill list, the 14 size labels over the picture of
// the drawing, and the commands to compute, draw and close the CAD program.

#include "CadLink.h"
#include "Catalogue.h"
#include "HoleInput.h"
#include "Sizes.h"

#include <QMainWindow>

#include <QPoint>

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

class SiteLabel;

class TForm4 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;

  // The working state of the run.
  double HoleDiameter = 0;
  double HoleDepth = 0;
  virdal::Sizes Sizes;
  int SelectedDrillId = 0;
  QString SelectedDrillText;
  std::unique_ptr<CadLink> AcadApp;

  QGroupBox* GroupBox13 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // the drill list
  QComboBox* ComboBox2 = nullptr;  // the id of each drill list entry, never shown
  QGroupBox* GroupBox2 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr,
         *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr,
         *Label15 = nullptr, *Label16 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QFrame* Panel3 = nullptr;
  SiteLabel* Label17 = nullptr;

  QAction* N2 = nullptr;
  QAction* N7 = nullptr;
  QAction* N3 = nullptr;
  QMenu* N1 = nullptr;
  QAction* N5 = nullptr;
  QAction* N6 = nullptr;
  QMenu* N9 = nullptr;      // "&Каталог"
  QAction* N8 = nullptr;    // import of a legacy .mdb catalogue

  // The label of size рn, n = 1 … 14.
  QLabel* SizeLabel(int n) const { return sizeLabels_[n - 1]; }

  void FormActivate();
  void ResetDesignForm();
  // The number in `edit`, or nothing when its text is not a number.
  std::optional<double> ReadEditNumber(QLineEdit* edit);
  void FillDrillList();
  void ShowDrillSizes();

  void Edit1Exit();
  void Edit2Exit();
  void Edit2Change();
  void RadioButton1Click();
  void RadioButton2Click();
  void ComboBox1Click();
  void ComboBox1Change();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Label17Click();
  void N2Click();
  void N3Click();
  void N5Click();
  void N6Click();
  void N7Click();
  void N8Click();

  // The catalogue connection, opened on first use; throws when it cannot be.
  Catalogue& Connection();
  bool IsConnected() const { return catalogue_ != nullptr; }

  // Where the import command reads from (tests answer the file dialog).
  static void SetImportFileChooser(std::function<QString(QWidget*)> chooser);
  // Asks for the catalogue server's password (nothing: the user cancelled);
  // tests answer it instead of the password dialog.
  using PasswordPrompt = std::function<std::optional<QString>(QWidget* parent, const QString& where)>;
  static void SetPasswordPrompt(PasswordPrompt prompt);

 signals:
  // The user confirmed the end of the program.
  void terminateRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void LayoutGroupBox2();
  bool CompleteDrillList(const QString& typed);
  void OpenCatalogue();
  // Runs a handler's work; a failure shows the error box and ends it.
  template <class F>
  bool Guarded(F&& work);

  std::unique_ptr<Catalogue> catalogue_;
  // The problem of the text each edit held when it was last left, if any.
  std::optional<HoleInputProblem> diameterProblem_;
  std::optional<HoleInputProblem> depthProblem_;
  std::array<QLabel*, 14> sizeLabels_{};
  bool activated_ = false;
  bool terminating_ = false;
  bool inExit_ = false;
  QWidget* focusedEdit_ = nullptr;
};

extern TForm4* Form4;

// The design places (x, y within GroupBox2) of the labels of р1 … р14.
extern const std::array<QPoint, 14> kSizeLabelPlaces;

}  // namespace virdal
