#pragma once
// Every modal loop of the program goes through here, so tests can answer the questions in-process.
#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace tavelin::gui {

struct MessageRequest {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class ModalRunner {
  public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally and returns its result code.
    virtual int Exec(QDialog& dialog) = 0;
    // A message box owned by `owner`; returns the button that closed it.
    virtual QMessageBox::StandardButton Message(QWidget* owner, const MessageRequest& request) = 0;
};

// The real thing: QDialog::exec and QMessageBox.
class QtModalRunner final : public ModalRunner {
  public:
    int Exec(QDialog& dialog) override;
    QMessageBox::StandardButton Message(QWidget* owner, const MessageRequest& request) override;
};

// Caption of the boxes that do not name their own.
inline constexpr const char* kApplicationTitle = "Tavelin";

// How an error that escapes a command or the start-up is shown: its text, the error icon, OK.
void ShowExceptionBox(ModalRunner& modals, QWidget* owner, const QString& text);

}  // namespace tavelin::gui
