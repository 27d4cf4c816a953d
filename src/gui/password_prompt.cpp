/*
 * Answers a CUPS password request with a modal input dialog on the application's thread, and
 * blocks any other calling thread until the user responds.
 */
#include "gui/password_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>

namespace tavelin {

std::optional<std::string> WindowPasswordPrompt::AskPassword(const std::string& host,
                                                             const std::string& queue,
                                                             const std::string& user) {
    std::optional<std::string> answer;
    auto ask = [&] {
        bool ok = false;
        const QString text = QInputDialog::getText(
            parent_, "CUPS password",
            QString("The CUPS server at %1 asks for the password of %2 to print on %3:")
                .arg(QString::fromStdString(host), QString::fromStdString(user),
                     QString::fromStdString(queue)),
            QLineEdit::Password, QString(), &ok);
        // Cancel leaves the answer empty (nullopt); an accepted empty field gives an empty string.
        if (ok) answer = text.toStdString();
    };
    // The dialog may only be created on the application's thread. From elsewhere the lambda is
    // queued there and the caller blocks until it returns, which keeps the captured reference to
    // answer valid; a blocking queued call from the application's thread itself would deadlock, so
    // that case calls directly.
    if (QThread::currentThread() == qApp->thread())
        ask();
    else
        QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace tavelin
