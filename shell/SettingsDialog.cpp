/*
 * Lets the user edit the drawing program, sheet layout, PNG resolution and drawings folder. The
 * constructor fills each control from the current setting, and store() writes all four back. The
 * buttons are wired to accept and reject, not to store(), so closing the dialog and saving its
 * values are separate steps. The combo boxes show a readable name but carry the setting's value as
 * item data, and both loading and storing go by that data.
 */
#include "shell/SettingsDialog.h"

#include "shell/CadLinkFactory.h"
#include "shell/Settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace virdal {

QString SettingsDialog::CadLinkName(const QString& kind) {
  if (kind == QLatin1String("com")) return QStringLiteral("AutoCAD (через COM)");
  if (kind == QLatin1String("engine")) return QStringLiteral("Встроенный движок (окно чертежа)");
  if (kind == QLatin1String("script")) return QStringLiteral("Файл сценария для AutoCAD");
  // An unknown kind is shown under its raw value.
  return kind;
}

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("settingsDialog"));
  setWindowTitle(QStringLiteral("Настройки"));
  auto* column = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  column->addLayout(form);

  cadLinkBox_ = new QComboBox(this);
  cadLinkBox_->setObjectName(QStringLiteral("cadLinkBox"));
  // AutoCAD first where it is on offer, as the setting's values go.
  QStringList kinds = AvailableCadLinks();
  // Moves "com" to the front and leaves the order of the others alone.
  if (kinds.contains(QStringLiteral("com"))) {
    kinds.removeAll(QStringLiteral("com"));
    kinds.prepend(QStringLiteral("com"));
  }
  for (const QString& kind : kinds) cadLinkBox_->addItem(CadLinkName(kind), kind);
  const QString link = CadLinkSetting();
  // Adding the stored value as an entry keeps it selected. Otherwise findData would give -1,
  // nothing would be selected, and store() would overwrite the setting with an empty text.
  if (cadLinkBox_->findData(link) < 0) cadLinkBox_->addItem(link, link);  // a value this build lacks
  cadLinkBox_->setCurrentIndex(cadLinkBox_->findData(link));
  form->addRow(QStringLiteral("&Чертёжная программа:"), cadLinkBox_);

  layoutBox_ = new QComboBox(this);
  layoutBox_->setObjectName(QStringLiteral("layoutBox"));
  layoutBox_->addItem(QStringLiteral("По сверлу (масштабы подобраны)"), QStringLiteral("fitted"));
  layoutBox_->addItem(QStringLiteral("Классическая"), QStringLiteral("classic"));
  layoutBox_->addItem(QStringLiteral("Классическая, если годится, иначе по сверлу"), QStringLiteral("auto"));
  const int layout = layoutBox_->findData(LayoutSetting());
  // Unlike the drawing program, an unknown layout isn't kept: the first entry, "fitted", is
  // selected, and store() then writes that.
  layoutBox_->setCurrentIndex(layout < 0 ? 0 : layout);
  form->addRow(QStringLiteral("&Раскладка листа:"), layoutBox_);

  pngBox_ = new QSpinBox(this);
  pngBox_->setObjectName(QStringLiteral("pngBox"));
  // The range must be set before the value: a spin box starts with 0 to 99 and would cut a
  // resolution of 150 to 99.
  pngBox_->setRange(kMinPngResolution, kMaxPngResolution);
  pngBox_->setSingleStep(10);
  pngBox_->setSuffix(QStringLiteral(" точек на дюйм"));
  pngBox_->setValue(PngResolutionSetting());
  form->addRow(QStringLiteral("Разрешение &PNG:"), pngBox_);

  auto* folderRow = new QHBoxLayout;
  folderEdit_ = new QLineEdit(QDir::toNativeSeparators(DrawingsFolderSetting()), this);
  folderEdit_->setObjectName(QStringLiteral("folderEdit"));
  folderEdit_->setPlaceholderText(QStringLiteral("текущая папка"));
  folderEdit_->setMinimumWidth(300);
  folderRow->addWidget(folderEdit_, 1);
  auto* browse = new QPushButton(QStringLiteral("Обзор…"), this);
  // Push buttons in a dialog are auto-default; without this, Return in the folder's edit could
  // open the folder chooser instead of pressing OK.
  browse->setAutoDefault(false);
  folderRow->addWidget(browse);
  // A row of two controls: the label's Alt key goes to the folder's edit.
  auto* folderLabel = new QLabel(QStringLiteral("&Папка для чертежей:"), this);
  folderLabel->setBuddy(folderEdit_);
  form->addRow(folderLabel, folderRow);
  connect(browse, &QPushButton::clicked, this, &SettingsDialog::browseFolder);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Set by hand, so the button is in Russian even when Qt's own translation isn't loaded.
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  column->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  cadLinkBox_->setFocus();
}

void SettingsDialog::browseFolder() {
  // The chooser starts in the folder typed so far, or in the current one when the edit is blank,
  // which matches the placeholder.
  const QString start = folderEdit_->text().trimmed().isEmpty() ? QDir::currentPath() : folderEdit_->text().trimmed();
  const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для чертежей"), start);
  // An empty result means the chooser was cancelled; the edit then keeps its text.
  if (!folder.isEmpty()) folderEdit_->setText(QDir::toNativeSeparators(folder));
}

void SettingsDialog::store() const {
  // The item's data is stored, not its visible name, since CadLinkSetting expects a kind such as
  // "engine".
  StoreSetting("CadLink", cadLinkBox_->currentData().toString());
  StoreSetting("Layout", layoutBox_->currentData().toString());
  StoreSetting("PngResolution", pngBox_->value());
  const QString folder = folderEdit_->text().trimmed();
  // A blank folder is stored as an empty text, which DrawingsFolderSetting reads as not set.
  // Otherwise the path is stored with forward slashes; the constructor turns them back into the
  // platform's separators for display.
  StoreSetting("DrawingsFolder", folder.isEmpty() ? QString() : QDir::fromNativeSeparators(folder));
}

}  // namespace virdal
