#include "shell/CatalogueConnection.h"

#include "shell/MessageBoxes.h"
#include "app/OpenCatalogue.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace virdal {

namespace {

CatalogueConnection::PasswordPrompt& PasswordPromptHook() {
  static CatalogueConnection::PasswordPrompt prompt;
  return prompt;
}

std::optional<QString> AskPassword(QWidget* parent, const QString& where) {
  if (PasswordPromptHook()) return PasswordPromptHook()(parent, where);
  bool ok = false;
  const QString password = QInputDialog::getText(
      parent, QString::fromUtf8(kApplicationTitle),
      QStringLiteral("Пароль для подключения к каталогу %1:").arg(where), QLineEdit::Password,
      QString(), &ok);
  if (!ok) return std::nullopt;
  return password;
}

// What the windows tell when this open made a new, empty catalogue, or
// nothing when it opened an existing one. The one place that asks the store
// whether the catalogue was created.
std::optional<QString> NewCatalogueNote(const Catalogue& catalogue) {
  if (!catalogue.created()) return std::nullopt;
  const QString next = QStringLiteral("Обозначения новых сверл начнутся с 000.000-01.");
  if (catalogue.isPostgres())
    return QStringLiteral("В базе %1 не было каталога сверл: создан новый, пустой каталог.\n\n%2")
        .arg(catalogue.displayName(), next);
  const QString path = QDir::toNativeSeparators(QFileInfo(catalogue.displayName()).absoluteFilePath());
  return QStringLiteral("Каталог сверл не найден: создан новый, пустой каталог\n%1\n\n%2 Чтобы "
                        "работать с прежним каталогом, закройте программу и запустите её в папке "
                        "этого каталога или с параметром --db ПУТЬ.")
      .arg(path, next);
}

}  // namespace

void CatalogueConnection::SetPasswordPrompt(PasswordPrompt prompt) {
  PasswordPromptHook() = std::move(prompt);
}

CatalogueConnection::CatalogueConnection(QWidget* window) : window_(window) {}

CatalogueConnection::~CatalogueConnection() = default;

Catalogue& CatalogueConnection::get() {
  if (!catalogue_) open();
  return *catalogue_;
}

Catalogue& CatalogueConnection::reopen() {
  if (catalogue_)
    catalogue_->reconnect();
  else
    open();
  return *catalogue_;
}

// Every open of the windows' catalogue goes through here. A server that wants
// a password none of the usual places gave, or refuses the one given, gets
// it asked for; it is kept for this connection only.
void CatalogueConnection::open() {
  CatalogueOptions options;
  options.notify = [this](const CatalogueNotice& notice) {
    if (notice_) notice_(notice);
  };
  catalogue_ = virdal::OpenCatalogue(
      DatabaseSetting(), options,
      [this](const QString& where, CatalogueError::Reason) { return AskPassword(window_, where); });
  if (const std::optional<QString> note = NewCatalogueNote(*catalogue_))
    InformationMessage(window_, *note);
}

}  // namespace virdal
