#pragma once
// «Каталог → Открыть…» and «Создать…»: where the catalogue is, typed (a file
// path or a PostgreSQL server's postgresql://USER@HOST:PORT/DBNAME) or
// chosen in the file dialog behind «Обзор…».

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

namespace virdal {

class CatalogueDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Purpose { Open, Create };
  // `current`: the catalogue open now; its folder is where «Обзор…» starts.
  CatalogueDialog(Purpose purpose, const QString& current, QWidget* parent = nullptr);

  // What was typed or chosen, blanks trimmed (the catalogue's rules judge
  // it as they judge --db).
  QString where() const;

  // Answers the file dialog of «Обзор…» (empty: cancelled); tests set it.
  using FileChooser = std::function<QString(QWidget* parent, Purpose purpose, const QString& folder)>;
  static void SetFileChooser(FileChooser chooser);

 private:
  void browse();
  void updateOk();

  Purpose purpose_;
  QString folder_;
  QLineEdit* whereEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace virdal
