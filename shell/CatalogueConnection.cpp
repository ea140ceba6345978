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
// `asked`: the designer asked for a new catalogue (the note then only says
// where it is).
std::optional<QString> NewCatalogueNote(const Catalogue& catalogue, bool asked) {
  if (!catalogue.created()) return std::nullopt;
  const QString next = QStringLiteral("Обозначения новых сверл начнутся с 000.000-01.");
  if (catalogue.isPostgres())
    return QStringLiteral("В базе %1 не было каталога сверл: создан новый, пустой каталог.\n\n%2")
        .arg(catalogue.displayName(), next);
  const QString path = QDir::toNativeSeparators(QFileInfo(catalogue.displayName()).absoluteFilePath());
  if (asked) return QStringLiteral("Создан новый, пустой каталог сверл\n%1\n\n%2").arg(path, next);
  return QStringLiteral("Каталог сверл не найден: создан новый, пустой каталог\n%1\n\n%2 Чтобы "
                        "работать с прежним каталогом, откройте его командой «Каталог → "
                        "Открыть…» или запустите программу с параметром --db ПУТЬ.")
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
std::unique_ptr<Catalogue> CatalogueConnection::openAt(const QString& where, bool asked) {
  CatalogueOptions options;
  options.notify = [this](const CatalogueNotice& notice) {
    if (notice_) notice_(notice);
  };
  auto catalogue = virdal::OpenCatalogue(
      where, options,
      [this](const QString& at, CatalogueError::Reason) { return AskPassword(window_, at); });
  if (const std::optional<QString> note = NewCatalogueNote(*catalogue, asked))
    InformationMessage(window_, *note);
  return catalogue;
}

void CatalogueConnection::open() {
  const QString where = DatabaseSetting();
  catalogue_ = openAt(where, false);
  where_ = catalogue_->isPostgres() ? where : QFileInfo(where).absoluteFilePath();
  // The catalogue of --db is this run's only; any other is the next start's.
  RememberOpenedCatalogue(where_, !HasDatabaseOverride());
}

Catalogue& CatalogueConnection::switchTo(const QString& where, bool makeNew) {
  // A file path; the store judges every other name (:memory:, file: URIs, …).
  const bool file = !where.contains(QStringLiteral("://")) && !where.startsWith(QLatin1Char(':')) &&
                    !where.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
  if (file && makeNew && QFileInfo::exists(where))
    throw CatalogueError(QStringLiteral("Файл %1 уже есть: новый каталог в нём не создать. "
                                        "Чтобы работать с ним, откройте его командой «Открыть…».")
                             .arg(QDir::toNativeSeparators(where))
                             .toStdString());
  if (file && !makeNew && !QFileInfo::exists(where))
    throw CatalogueError(QStringLiteral("Файл каталога %1 не найден. Чтобы начать новый каталог, "
                                        "выберите «Каталог → Создать…».")
                             .arg(QDir::toNativeSeparators(where))
                             .toStdString());
  auto opened = openAt(where, makeNew);
  catalogue_ = std::move(opened);
  // A file is remembered by its whole path: the next start may be elsewhere.
  where_ = catalogue_->isPostgres() ? where : QFileInfo(where).absoluteFilePath();
  // Chosen in the windows: this catalogue is the one of the next start too.
  SetDatabaseOverride(QString());
  RememberOpenedCatalogue(where_, true);
  return *catalogue_;
}

}  // namespace virdal
