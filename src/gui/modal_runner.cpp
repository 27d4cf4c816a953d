/*
 * Runs modal dialogs and message boxes through real Qt loops, and builds the error box on
 * whichever runner it is given.
 */
#include "gui/modal_runner.h"

#include <QDialog>

namespace tavelin::gui {

int QtModalRunner::Exec(QDialog& dialog) {
    return dialog.exec();
}

QMessageBox::StandardButton QtModalRunner::Message(QWidget* owner, const MessageRequest& request) {
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, owner);
    // NoButton means no default was asked for, so Qt's own choice stands.
    if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
    // exec returns the button that closed the box as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowExceptionBox(ModalRunner& modals, QWidget* owner, const QString& text) {
    modals.Message(
        owner, {text, kApplicationTitle, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

}  // namespace tavelin::gui
