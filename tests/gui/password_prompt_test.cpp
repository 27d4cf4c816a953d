// The window's CUPS password question: asked in a dialog on the window's thread, also when a
// sending thread asks, and a cancel gives no password.
#include <QInputDialog>
#include <QTimer>
#include <QtTest>
#include <future>

#include "gui/password_prompt.h"

using tavelin::WindowPasswordPrompt;

namespace {

// Answers the next password dialog that opens: types `text` and presses OK, or cancels.
void AnswerNextDialog(std::optional<QString> text, QString* shownLabel) {
    // Polls every 10 ms from the event loop, since the dialog exists only once AskPassword is
    // running.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text, shownLabel] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped first so this timer answers only one dialog; deleteLater frees it once control
        // is back in the event loop.
        timer->stop();
        timer->deleteLater();
        *shownLabel = dialog->labelText();
        // An empty optional stands for Cancel.
        if (text) {
            dialog->setTextValue(*text);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    timer->start(10);
}

}  // namespace

class PasswordPromptTest : public QObject {
    Q_OBJECT
  private slots:
    // Only the dialog's owner window is given; the question must still appear as a modal input
    // dialog that the helper above can find.
    void AsksOnTheWindowsThread() {
        QWidget window;
        WindowPasswordPrompt prompt(&window);
        QString label;
        // Queued before the call because AskPassword does not return until the dialog is answered,
        // so nothing after it could answer.
        AnswerNextDialog(QString("s3cret"), &label);
        const auto answer = prompt.AskPassword("print.example", "Labels", "ana");
        QCOMPARE(answer.value_or("<none>"), std::string("s3cret"));
        // The dialog's question must name each of the three strings passed to AskPassword.
        QVERIFY(label.contains("print.example") && label.contains("Labels") &&
                label.contains("ana"));
    }

    void ASendingThreadWaitsForTheWindowsAnswer() {
        QWidget window;
        WindowPasswordPrompt prompt(&window);
        QString label;
        AnswerNextDialog(QString("from-thread"), &label);
        // The prompt runs on a worker thread while this thread keeps processing events every 5 ms,
        // so the dialog can only appear and be answered if the question reaches the window's
        // thread.
        auto answer =
            std::async(std::launch::async, [&] { return prompt.AskPassword("h", "q", "u"); });
        while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QApplication::processEvents();
        QCOMPARE(answer.get().value_or("<none>"), std::string("from-thread"));
    }

    void CancelGivesNoPassword() {
        QWidget window;
        WindowPasswordPrompt prompt(&window);
        QString label;
        AnswerNextDialog(std::nullopt, &label);
        // A rejected dialog must come back as an empty optional, not as an empty string.
        QVERIFY(!prompt.AskPassword("h", "q", "u").has_value());
    }
};

QTEST_MAIN(PasswordPromptTest)
#include "password_prompt_test.moc"
