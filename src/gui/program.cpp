// The desktop program: the main window, until it is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstring>
#include <exception>

#include "gui/Unit1.h"
#include "gui/modal_runner.h"
#include "profiles/version.h"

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

// --help and --version answer without a display, so a terminal or a manual page builder without
// X can ask; Qt's own options (-platform, -style, ...) only mean something to a running window.
bool AsksOnlyForInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version", "-?"}) {
            if (std::strcmp(argv[i], option) == 0) return true;
        }
    }
    return false;
}

int AnswerInformation(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName("tavelin");
    app.setApplicationVersion(tavelin::kVersion);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Tavelin: download an Asian bitmap font into a label printer, or clear its font memory.\n"
        "Opens the main window; pick the character set, the glyph size and the printer port, then "
        "press Start.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);  // prints the answer and exits
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksOnlyForInformation(argc, argv)) return AnswerInformation(argc, argv);
    // A printer that closes its side is a failed write (EPIPE), told as such, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    tavelin::gui::QtModalRunner modals;
    TApplication app(argc, argv, modals);
    app.setApplicationName(tavelin::gui::kApplicationTitle);
    app.setApplicationVersion(tavelin::kVersion);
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
