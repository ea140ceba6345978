/*
 * Asks the user where a catalogue is, either to open one or to create one, and hands the answer
 * back as text; nothing is opened or checked here. The text field holds the only copy of the
 * answer: typing and the file dialog both write to it, and its change signal keeps the OK button
 * in step. The caller runs the dialog and reads the place once it is accepted.
 */
#include "shell/CatalogueDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace virdal {

namespace {
// Empty until a chooser is set, and an empty one sends browse() to the real file dialogs. It is
// shared by all dialogs of the process.
CatalogueDialog::FileChooser& Chooser() {
  static CatalogueDialog::FileChooser chooser;
  return chooser;
}

bool IsServerAddress(const QString& where) { return where.contains(QStringLiteral("://")); }

const char* const kFileFilter = "Каталог сверл (*.db *.sqlite);;Все файлы (*)";
}  // namespace

void CatalogueDialog::SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

CatalogueDialog::CatalogueDialog(Purpose purpose, const QString& current, QWidget* parent)
    : QDialog(parent), purpose_(purpose) {
  setObjectName(QStringLiteral("catalogueDialog"));
  const bool create = purpose == Purpose::Create;
  setWindowTitle(create ? QStringLiteral("Новый каталог сверл") : QStringLiteral("Открыть каталог сверл"));
  // A server address has no folder to start from, so the working directory stands in, as it does
  // when nothing is open; "/data/a.db" gives "/data". Set once: each browse starts here again.
  folder_ = !current.isEmpty() && !IsServerAddress(current) ? QFileInfo(current).absolutePath()
                                                            : QDir::currentPath();
  auto* column = new QVBoxLayout(this);
  auto* label = new QLabel(
      create ? QStringLiteral("Файл нового каталога (SQLite) или адрес сервера PostgreSQL\n"
                              "(postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА):")
             : QStringLiteral("Файл каталога (SQLite) или адрес сервера PostgreSQL\n"
                              "(postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА):"),
      this);
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  whereEdit_ = new QLineEdit(this);
  whereEdit_->setObjectName(QStringLiteral("whereEdit"));
  whereEdit_->setMinimumWidth(420);
  // For a new catalogue the field stays empty, so the one already open is not offered as its name.
  if (!create && !current.isEmpty()) whereEdit_->setText(QDir::toNativeSeparators(current));
  whereEdit_->selectAll();
  label->setBuddy(whereEdit_);
  row->addWidget(whereEdit_, 1);
  auto* browseButton = new QPushButton(QStringLiteral("Обзор…"), this);
  browseButton->setObjectName(QStringLiteral("browseButton"));
  // Keeps Enter from opening the file dialog as the default button's action.
  browseButton->setAutoDefault(false);
  row->addWidget(browseButton);
  column->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = buttons->button(QDialogButtonBox::Ok);
  okButton_->setText(create ? QStringLiteral("Создать") : QStringLiteral("Открыть"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browseButton, &QPushButton::clicked, this, &CatalogueDialog::browse);
  connect(whereEdit_, &QLineEdit::textChanged, this, &CatalogueDialog::updateOk);
  // The text above was set before the signal was connected, so the button's first state has to be
  // worked out by hand.
  updateOk();
  whereEdit_->setFocus();
}

QString CatalogueDialog::where() const { return whereEdit_->text().trimmed(); }

void CatalogueDialog::browse() {
  const bool create = purpose_ == Purpose::Create;
  QString path;
  if (Chooser()) {
    path = Chooser()(this, purpose_, folder_);
  } else if (create) {
    path = QFileDialog::getSaveFileName(this, windowTitle(), QDir(folder_).filePath(QStringLiteral("sverla.db")),
                                        QString::fromUtf8(kFileFilter));
  } else {
    path = QFileDialog::getOpenFileName(this, windowTitle(), folder_, QString::fromUtf8(kFileFilter));
  }
  // Cancelling leaves what was typed untouched. A chosen path only fills the field; the user still
  // confirms with OK.
  if (path.isEmpty()) return;
  whereEdit_->setText(QDir::toNativeSeparators(path));
  whereEdit_->setFocus();
}

// Trims as where() does, so a field of blanks cannot be accepted with the button.
void CatalogueDialog::updateOk() { okButton_->setEnabled(!whereEdit_->text().trimmed().isEmpty()); }

}  // namespace virdal
