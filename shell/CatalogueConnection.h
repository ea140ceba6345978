#pragma once
// The windows' catalogue: opened on the first job, held by the design window
// for the run and shared with the drill table window. A PostgreSQL password
// that neither PGPASSWORD nor the password file gives is asked for here and
// kept for this connection only.

#include "store/Catalogue.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace virdal {

class CatalogueConnection {
 public:
  // `window` is the parent of the password dialog.
  explicit CatalogueConnection(QWidget* window);
  ~CatalogueConnection();

  // The catalogue of the Database setting, opened on first use; throws
  // CatalogueError when it cannot be opened.
  Catalogue& get();
  bool isOpen() const { return catalogue_ != nullptr; }
  // Drops the connection so that the next job opens it again and checks the
  // catalogue anew; opens it when it was not open.
  Catalogue& reopen();

  // Opens the catalogue at `where` in place of the one held; the held one
  // stays when this one cannot be opened (CatalogueError thrown). A file
  // must be there to be opened (a mistyped path makes nothing), and must not
  // be there with `makeNew` (the windows' «Создать…»).
  Catalogue& switchTo(const QString& where, bool makeNew = false);
  // Where the held catalogue is (the path or address it was opened with);
  // empty before the first open.
  const QString& where() const { return where_; }

  // Told what opening the catalogue did to it (a new catalogue made, the
  // view's triggers added), once each, with a text ready to show; none set:
  // nothing is told.
  using NoticeHandler = std::function<void(const CatalogueNotice& notice)>;
  void setNoticeHandler(NoticeHandler handler) { notice_ = std::move(handler); }

  // Asks for the catalogue server's password (nothing: the user cancelled);
  // tests answer it instead of the password dialog.
  using PasswordPrompt =
      std::function<std::optional<QString>(QWidget* parent, const QString& where)>;
  static void SetPasswordPrompt(PasswordPrompt prompt);

 private:
  std::unique_ptr<Catalogue> openAt(const QString& where, bool asked);
  void open();

  QWidget* window_;
  QString where_;
  NoticeHandler notice_;
  std::unique_ptr<Catalogue> catalogue_;
};

}  // namespace virdal
