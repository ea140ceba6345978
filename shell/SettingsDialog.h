#pragma once
// «Настройки…»: the CAD link, the sheet layout, the PNG resolution and the
// folder for drawings, stored in the program's settings when accepted (the
// windows read them for their next command).

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace virdal {

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(QWidget* parent = nullptr);

  // Stores what the dialog shows.
  void store() const;

  // The CAD link kinds with their names as the dialog offers them.
  static QString CadLinkName(const QString& kind);

 private:
  void browseFolder();

  QComboBox* cadLinkBox_ = nullptr;
  QComboBox* layoutBox_ = nullptr;
  QSpinBox* pngBox_ = nullptr;
  QLineEdit* folderEdit_ = nullptr;
};

}  // namespace virdal
