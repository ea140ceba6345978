#pragma once
// «Каталог → Чертежи сверл…»: the drawings of many drills at once, the way
// `virdal-cli draw --all | --ids … -o ПАПКА/ --format … | -o АЛЬБОМ.pdf` makes
// them: the dialog that asks which drills and where, and the batch run with
// a progress dialog that can be cancelled.

#include "app/DrawBatch.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace virdal {

class Catalogue;

// What the user asked for.
struct DrawingsExportRequest {
  bool all = true;  // every drill of the catalogue, else `ids`
  QString ids;      // "1-50,77" (ParseIdRanges)
  bool album = false;  // one PDF with a page per drill at `albumPath`, else a folder
  QString folder;
  DrawingFormat format = DrawingFormat::Pdf;
  int dpi = 150;  // PNG only
  QString albumPath;
  DrawingLayout layout = kDefaultDrawingLayout;  // the windows' setting Layout
};

// The question: which drills, and a folder with a format or one album.
class DrawingsExportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DrawingsExportDialog(const DrawingsExportRequest& suggested, QWidget* parent = nullptr);

  // What the fields ask for now.
  DrawingsExportRequest request() const;

  QRadioButton* allButton() const { return allButton_; }
  QRadioButton* idsButton() const { return idsButton_; }
  QLineEdit* idsEdit() const { return idsEdit_; }
  QRadioButton* folderButton() const { return folderButton_; }
  QLineEdit* folderEdit() const { return folderEdit_; }
  QComboBox* formatList() const { return formatList_; }
  QSpinBox* dpiBox() const { return dpiBox_; }
  QRadioButton* albumButton() const { return albumButton_; }
  QLineEdit* albumEdit() const { return albumEdit_; }
  QPushButton* drawButton() const { return drawButton_; }

 public slots:
  // Checks the fields; a wrong one gets its message and the focus, and the
  // dialog stays open.
  void accept() override;

 private:
  void updateEnabled();
  void browseFolder();
  void browseAlbum();

  QRadioButton* allButton_ = nullptr;
  QRadioButton* idsButton_ = nullptr;
  QLineEdit* idsEdit_ = nullptr;
  QRadioButton* folderButton_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
  QPushButton* folderBrowse_ = nullptr;
  QComboBox* formatList_ = nullptr;
  QLabel* dpiLabel_ = nullptr;
  QSpinBox* dpiBox_ = nullptr;
  QRadioButton* albumButton_ = nullptr;
  QLineEdit* albumEdit_ = nullptr;
  QPushButton* albumBrowse_ = nullptr;
  QPushButton* drawButton_ = nullptr;
};

// Draws what `request` asks for from `catalogue`, with a progress dialog over
// `parent` whose «Отмена» stops the batch (the files written so far stay; an
// album is then not written). Tells the outcome in a message box: the files
// written, and each drill that failed with its reason. Throws (nothing
// drawn) when the batch cannot start: a wrong id list, a folder that cannot
// be made, no drill to draw.
DrawBatchResult ExportDrawings(QWidget* parent, Catalogue& catalogue,
                               const DrawingsExportRequest& request);

}  // namespace virdal
