// The desktop program: the main window, until it is closed.
#include <QApplication>
#include <csignal>
#include <exception>

#include "gui/Unit1.h"
#include "gui/modal_runner.h"

namespace {

// An error that gets past a handler is shown, and the program goes on.
class TApplication final : public QApplication {
  public:
    TApplication(int& argc, char** argv, tavelin::gui::ModalRunner& modals)
        : QApplication(argc, argv), modals_(modals) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            tavelin::gui::ShowExceptionBox(modals_, activeWindow(), QString::fromUtf8(e.what()));
        }
        return false;
    }

  private:
    tavelin::gui::ModalRunner& modals_;
};

}  // namespace

int main(int argc, char** argv) {
    // A printer that closes its side is a failed write (EPIPE), told as such, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    tavelin::gui::QtModalRunner modals;
    TApplication app(argc, argv, modals);
    app.setApplicationName(tavelin::gui::kApplicationTitle);
    app.setDesktopFileName("tavelin");
    try {
        tavelin::gui::TForm1 form(modals);
        form.show();
        app.exec();
    } catch (const std::exception& e) {
        tavelin::gui::ShowExceptionBox(modals, nullptr, QString::fromUtf8(e.what()));
    }
    return 0;
}
