#pragma once
// Answers the program's modal questions in-process: the dialogs are the real ones, shown
// without a nested event loop, and every message box is recorded with what it would show.
#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "gui/modal_runner.h"

namespace tavelin::gui::test {

class ScriptedModals final : public ModalRunner {
  public:
    using DialogAnswer = std::function<void(QDialog&)>;

    struct Shown {
        QWidget* owner;
        MessageRequest request;
    };

    // Queued answers, used in order. A dialog with no answer left is rejected and counted.
    std::deque<DialogAnswer> dialogAnswers;
    std::deque<QMessageBox::StandardButton> messageAnswers;

    std::vector<Shown> messages;
    int dialogsShown = 0;
    int unexpectedDialogs = 0;

    int Exec(QDialog& dialog) override {
        ++dialogsShown;
        dialog.show();
        if (dialogAnswers.empty()) {
            ++unexpectedDialogs;
            dialog.reject();
        } else {
            auto answer = std::move(dialogAnswers.front());
            dialogAnswers.pop_front();
            answer(dialog);
        }
        if (dialog.isVisible()) dialog.reject();
        return dialog.result();
    }

    QMessageBox::StandardButton Message(QWidget* owner, const MessageRequest& request) override {
        messages.push_back({owner, request});
        if (messageAnswers.empty()) return QMessageBox::Ok;
        auto answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
};

}  // namespace tavelin::gui::test
