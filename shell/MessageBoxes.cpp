#include "shell/MessageBoxes.h"

#include <QApplication>

#include <new>

namespace virdal {

namespace {
MessageHandler& Handler() {
  static MessageHandler h;
  return h;
}
std::function<void()>& BeepHook() {
  static std::function<void()> h;
  return h;
}

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Input: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

QString FailureText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return QStringLiteral("Не хватает памяти: закройте другие программы и повторите.");
  const QString m = QString::fromUtf8(e.what());
  return m.isEmpty() ? QStringLiteral("Неизвестная ошибка.") : m;
}

MessageHandler SetMessageHandler(MessageHandler handler) {
  MessageHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

void SetBeepHandler(std::function<void()> handler) { BeepHook() = std::move(handler); }

QMessageBox::StandardButton ShowMessageBox(const MessageRequest& request) {
  if (Handler()) return Handler()(request);
  QMessageBox box(IconOf(request.kind), request.title, request.text, request.buttons, request.parent);
  box.setWindowModality(Qt::ApplicationModal);
  if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void InputMessage(QWidget* parent, const QString& text) {
  ShowMessageBox({parent, MessageKind::Input, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok});
}

void ErrorMessage(QWidget* parent, const QString& text) {
  ShowMessageBox({parent, MessageKind::Error, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok});
}

void InformationMessage(QWidget* parent, const QString& text) {
  ShowMessageBox(
      {parent, MessageKind::Information, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok});
}

bool AskInformation(QWidget* parent, const QString& text) {
  // The toolkit's own caption of information boxes, not the program's title.
  return ShowMessageBox({parent, MessageKind::Information, QStringLiteral("Информация"), text,
                         QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

bool AskConfirmation(QWidget* parent, const QString& text) {
  return ShowMessageBox({parent, MessageKind::Confirmation, QString::fromUtf8(kApplicationTitle), text,
                         QMessageBox::Yes | QMessageBox::No}) == QMessageBox::Yes;
}

bool AskConfirmationDefaultNo(QWidget* parent, const QString& text) {
  return ShowMessageBox({parent, MessageKind::Confirmation, QString::fromUtf8(kApplicationTitle), text,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) == QMessageBox::Yes;
}

QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text) {
  const QMessageBox::StandardButton answer =
      ShowMessageBox({parent, MessageKind::Confirmation, QString::fromUtf8(kApplicationTitle), text,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel});
  return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}

void Beep() {
  if (BeepHook())
    BeepHook()();
  else
    QApplication::beep();
}

}  // namespace virdal
