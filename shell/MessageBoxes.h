#pragma once
// Every message box and beep of the windows goes through these functions, so
// that a test can answer them instead of a user.

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace virdal {

// The application title, the caption of the program's message boxes.
inline constexpr const char* kApplicationTitle = "Вирдал";

enum class MessageKind { Input, Error, Information, Confirmation };

struct MessageRequest {
  QWidget* parent = nullptr;
  MessageKind kind = MessageKind::Error;
  QString title;
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // The button Return presses; NoButton: the toolkit's choice.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest&)>;

// Replaces the modal boxes (nullptr restores them); returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);
// Replaces the beep (nullptr restores it).
void SetBeepHandler(std::function<void()> handler);

QMessageBox::StandardButton ShowMessageBox(const MessageRequest& request);

// What a failure says to the user: its own message; memory that ran out
// (std::bad_alloc, whose message is the library's «std::bad_alloc») and a
// failure without a message get the program's words.
QString FailureText(const std::exception& e);

// A wrong input: one OK button, titled with the application title.
void InputMessage(QWidget* parent, const QString& text);
// A failure: the error box titled with the application title.
void ErrorMessage(QWidget* parent, const QString& text);
// A note for the user (where files went, what was imported).
void InformationMessage(QWidget* parent, const QString& text);
// A question of the information kind with Yes and No; true for Yes.
bool AskInformation(QWidget* parent, const QString& text);
// A confirmation question (Yes, No) titled with the application title.
bool AskConfirmation(QWidget* parent, const QString& text);
// The same question with «Нет» as the default button, for a step that cannot
// be undone (a deletion): Return or a hasty Space keeps everything.
bool AskConfirmationDefaultNo(QWidget* parent, const QString& text);
// A question with Yes, No and Cancel, titled with the application title;
// closing the box counts as Cancel.
QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text);
void Beep();

}  // namespace virdal
