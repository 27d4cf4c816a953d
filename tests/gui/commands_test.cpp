// Start and Clear from the window, down to the bytes a file port receives: the questions they
// ask, the boxes they show, and the window state they leave behind.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "font/font_fit.h"
#include "gui/Unit1.h"
#include "gui/Unit3.h"
#include "gui/font_chooser.h"
#include "gui/gauge_bar.h"
#include "gui/radio_group.h"
#include "profiles/charset_profiles.h"
#include "scripted_modals.h"

using namespace tavelin;
using namespace tavelin::gui;

// Each test slot gets a new window and its own printer file in the temporary directory. Every port
// the window can pick is routed to that file, so the bytes a command sends can be read back and
// compared.
class CommandsTest : public QObject {
    Q_OBJECT

  private:
    // Holds one printer file per test function, named after the function, so one slot never reads
    // another slot's output.
    QTemporaryDir dir_;
    // Answers are queued before a click and used in order as boxes and dialogs open. Each box
    // shown is also recorded, so a slot checks afterwards what was asked and who owned it. init
    // resets it.
    test::ScriptedModals modals_;
    // Created in init and reset first thing in cleanup, so cleanup's checks on modals_ run after
    // the window is gone.
    std::unique_ptr<TForm1> form_;
    QString printer_;  // what the "printer" receives

    // Returns the whole file, or an empty array when it cannot be opened. Slots that expect
    // nothing sent check QFile::exists instead, because init removed the file.
    QByteArray Received() const {
        QFile file(printer_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Texts of all the message boxes shown so far, in order. One comparison then checks both what
    // appeared and that nothing else did.
    std::vector<QString> MessageTexts() const {
        std::vector<QString> texts;
        for (const auto& m : modals_.messages) texts.push_back(m.request.text);
        return texts;
    }

    // The font ID question: pick `id`, then close it the way given.
    void AnswerFontId(int id, bool byCloseBox, int* shownAtOpen = nullptr) {
        // Queued as the next dialog answer. The lambda captures by value, so id, byCloseBox and
        // the pointer stay valid after this call returns. shownAtOpen records the ID the dialog
        // held before the answer changes it.
        modals_.dialogAnswers.push_back([=](QDialog& d) {
            auto& ask = dynamic_cast<TfrmSelectID&>(d);
            if (shownAtOpen) *shownAtOpen = ask.FontId();
            // The list starts at ID 1, so ID 3 is index 2. This matches the "~C,3," the download
            // test expects after AnswerFontId(3, false).
            ask.cbFontID->setCurrentIndex(id - 1);
            // The close box is the path whose picked ID
            // fontIdCloseBoxKeepsTheIdAndTheNextDownloadStartsAtOne expects to be sent all the
            // same.
            if (byCloseBox)
                ask.close();
            else
                ask.accept();
        });
    }

    // The font chooser: pick the family, optionally a character set, and confirm.
    void AnswerFont(const QString& family, int charset = -1) {
        // The chooser opens in the middle of the download command. So this answer first checks the
        // busy window state that only exists at that moment, and then picks the font.
        modals_.dialogAnswers.push_back([=, this](QDialog& d) {
            auto& chooser = dynamic_cast<FontChooser&>(d);
            // Everything the user could start is off while the command runs.
            QVERIFY(!form_->btDownload->isEnabled() && !form_->BitBtn1->isEnabled());
            QVERIFY(!form_->rdPort->isEnabled() && !form_->rbGB->isEnabled());
            QVERIFY(form_->Busy());
            QVERIFY(!form_->close());  // the window stays until the command is over
            // SelectFamily and SelectCharset return false when the entry is not offered. QVERIFY
            // turns that into a failure of the slot, from inside the answer.
            QVERIFY(chooser.SelectFamily(family));
            // A negative charset, the default, leaves whatever character set the chooser proposed.
            if (charset >= 0) QVERIFY(chooser.SelectCharset(static_cast<std::uint8_t>(charset)));
            chooser.accept();
        });
    }

    // Holds after every command, whether it finished, failed or was cancelled. The failure message
    // names the control that stayed disabled.
    void CheckControlsBack() {
        QVERIFY(!form_->Busy());
        for (QWidget* w :
             {static_cast<QWidget*>(form_->btDownload), static_cast<QWidget*>(form_->BitBtn1),
              static_cast<QWidget*>(form_->rdPort), static_cast<QWidget*>(form_->rbBig5),
              static_cast<QWidget*>(form_->rbKorean), static_cast<QWidget*>(form_->cbBig5FontSize)})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

  private slots:
    // Each slot gets a fresh printer path and window. The port target is replaced with a function
    // that returns a file: target at printer_ for any port index, so no real port is opened.
    void init() {
        QVERIFY(dir_.isValid());
        printer_ = dir_.filePath(QString("printer-%1").arg(QTest::currentTestFunction()));
        QFile::remove(printer_);
        // Drops the answers and records left by the previous slot before the window is built on
        // it.
        modals_ = {};
        form_ = std::make_unique<TForm1>(modals_);
        const std::string target = "file:" + printer_.toStdString();
        form_->SetPortTarget([target](int) { return target; });
        form_->show();
        // Clicks are sent only after the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    // Fails the slot when a dialog opened with no answer queued, or when a queued answer was never
    // used.
    void cleanup() {
        form_.reset();
        QCOMPARE(modals_.unexpectedDialogs, 0);
        QVERIFY(modals_.dialogAnswers.empty());  // every scripted dialog did open
    }

    // The answer No to the clear question. The question's text, caption, icon, buttons, default
    // button and owner are all checked. Then no file may exist and the controls must be back.
    void clearAnsweredNoOpensNothing() {
        modals_.messageAnswers.push_back(QMessageBox::No);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QCOMPARE(modals_.messages.size(), std::size_t{1});
        const MessageRequest& ask = modals_.messages[0].request;
        QCOMPARE(ask.text, QString("Clear All?"));
        QCOMPARE(ask.caption, QString("Clear"));
        QCOMPARE(ask.icon, QMessageBox::NoIcon);
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ask.defaultButton, QMessageBox::Yes);
        QCOMPARE(modals_.messages[0].owner, form_.get());
        QVERIFY(!QFile::exists(printer_));
        CheckControlsBack();
    }

    // The bytes counted: "~MDEL*\r" is seven and "~X5\r" is four. After the Yes, no further box
    // appears and the status line is two blanks again.
    void clearAnsweredYesSendsTheElevenBytes() {
        form_->rdBaudRate->SetItemIndex(0);
        modals_.messageAnswers.push_back(QMessageBox::Yes);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QCOMPARE(Received(), QByteArray("~MDEL*\r~X5\r"));
        QCOMPARE(MessageTexts(), std::vector<QString>{"Clear All?"});  // nothing after it
        QCOMPARE(form_->Label1->text(), QString("  "));
        CheckControlsBack();
    }

    // Big5 at 16x16 with font ID 3. The stream starts with two carriage returns and "~C,3,", and
    // ends with "~X5" plus CR LF. The status line holds three blanks after Finish, against two
    // when idle. The gauge is left at its maximum.
    void downloadToAFileFinishes() {
        form_->cbBig5FontSize->setCurrentIndex(0);  // 16x16
        AnswerFontId(3, false);
        AnswerFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        QCOMPARE(MessageTexts(), std::vector<QString>{"Finish"});
        QCOMPARE(modals_.messages[0].owner, form_.get());
        QCOMPARE(form_->Label1->text(), QString("   "));
        const QByteArray stream = Received();
        // On failure, the first 40 bytes are printed in hex.
        QVERIFY2(stream.startsWith("\r\r~C,3,"), stream.left(40).toHex(' ').constData());
        QVERIFY(stream.endsWith("~X5\r\n"));
        QCOMPARE(form_->Gauge->Progress(), form_->Gauge->MaxValue());
        CheckControlsBack();
    }

    // A printer on a socket read by this same thread: it only reads while the window's events
    // run, so the download finishes only if the port pumps Qt's events while it waits.
    void windowStaysAliveWhileBytesGoOut() {
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost));
        QByteArray received;
        QTcpSocket* link = nullptr;
        // The connection is accepted and read in slots on this thread. Bytes are only taken in
        // while the event loop runs, and the reference captures stay valid until the slot returns.
        connect(&printer, &QTcpServer::newConnection, this, [&] {
            link = printer.nextPendingConnection();
            link->setReadBufferSize(32768);  // a slow printer: the sender has to wait for it
            connect(link, &QTcpSocket::readyRead, this, [&] { received += link->readAll(); });
        });
        int ticksWhileBusy = 0;
        QTimer ticker;
        // Each 5 ms tick adds one while the form reports busy. A positive total after the click
        // proves that events ran during the download.
        connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileBusy += form_->Busy(); });
        ticker.start(5);

        // Overrides init's file target for this slot only, pointing at the server's chosen port on
        // the loopback address.
        const std::string target = "socket://127.0.0.1:" + std::to_string(printer.serverPort());
        form_->SetPortTarget([target](int) { return target; });
        AnswerFontId(1, false);
        AnswerFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        QCOMPARE(MessageTexts(), std::vector<QString>{"Finish"});
        // The last bytes may still be in transit when the click returns. QTRY_VERIFY keeps
        // processing events until they have been read.
        QTRY_VERIFY(received.endsWith("~X5\r\n"));
        QVERIFY(received.startsWith("\r\r~C,1,"));
        QVERIFY(received.size() > 989592);  // the whole Big5 24x24 image and its framing
        QVERIFY(ticksWhileBusy > 0);
    }

    // Two downloads in a row. The first dialog is closed by its close box after picking 5, and 5
    // is still sent. Both dialogs open showing 1, so a picked ID is not carried into the next
    // download.
    void fontIdCloseBoxKeepsTheIdAndTheNextDownloadStartsAtOne() {
        form_->cbBig5FontSize->setCurrentIndex(0);
        int shownFirst = 0, shownSecond = 0;
        AnswerFontId(5, true, &shownFirst);
        AnswerFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QVERIFY(Received().startsWith("\r\r~C,5,"));

        // Removed so that Received shows only the second download's stream.
        QFile::remove(printer_);
        AnswerFontId(2, false, &shownSecond);
        AnswerFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QCOMPARE(shownFirst, 1);
        QCOMPARE(shownSecond, 1);
        QVERIFY(Received().startsWith("\r\r~C,2,"));
        QCOMPARE(MessageTexts(), (std::vector<QString>{"Finish", "Finish"}));
    }

    // Japanese is selected but the Big5 character set is chosen. The result is a single error box
    // with only Ok, and nothing is sent. lines[0] is compared both with FormatMismatch for profile
    // index 2 and with the literal text.
    void refusedFontShowsTheProfilesTextAndSendsNothing() {
        QTest::mouseClick(form_->rbJapan, Qt::LeftButton);
        AnswerFontId(1, false);
        AnswerFont("AR PL UMing TW", CHINESEBIG5_CHARSET);
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        QCOMPARE(modals_.messages.size(), std::size_t{1});
        const MessageRequest& box = modals_.messages[0].request;
        // The refusal as it always read, then one line of faces that would do.
        const QStringList lines = box.text.split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QString::fromStdString(FormatMismatch(ProfileByIndex(2), "AR PL UMing TW")));
        QCOMPARE(lines[0], QString("The character set of the font [AR PL UMing TW] is not the "
                                   "Japanese shift-jis"));
        // The second line must list faces installed here that serve Shift-JIS. It must include an
        // IPA face and leave out the face just refused.
        QVERIFY2(lines[1].startsWith("Faces here that serve Shift-JIS: ") &&
                     lines[1].contains("IPA") && !lines[1].contains("AR PL UMing"),
                 qPrintable(lines[1]));
        QCOMPARE(box.caption, QString("Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QFile::exists(printer_));
        QCOMPARE(form_->Label1->text(), QString("  "));
        CheckControlsBack();
    }

    // No face is picked by the test. The chooser opens on AR PL UMing TW because the design-time
    // face, listed as IPAMincho, does not serve Big5. Its notice says so, and accepting that
    // proposal downloads normally.
    void acceptingTheDefaultsAtStartUpFinishes() {
        form_->cbBig5FontSize->setCurrentIndex(0);  // 16x16
        AnswerFontId(1, false);
        QString opened, notice;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = dynamic_cast<FontChooser&>(d);
            opened = chooser.Choice().face;
            notice = chooser.Notice();
            chooser.accept();  // whatever it proposes
        });
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QCOMPARE(opened, QString("AR PL UMing TW"));
        QVERIFY2(notice.startsWith("IPAMincho does not serve Big5"), qPrintable(notice));
        QCOMPARE(MessageTexts(), std::vector<QString>{"Finish"});
        QVERIFY(Received().startsWith("\r\r~C,1,"));
        CheckControlsBack();
    }

    // UnDotum lacks part of Big5, so the download asks for consent first, with No as the default
    // and a warning icon. Answering No draws and sends nothing.
    void aFaceLackingOnePercentAsksAndNoSendsNothing() {
        form_->cbBig5FontSize->setCurrentIndex(0);
        AnswerFontId(1, false);
        AnswerFont("UnDotum");
        modals_.messageAnswers.push_back(QMessageBox::No);
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        QCOMPARE(modals_.messages.size(), std::size_t{1});
        const MessageRequest& ask = modals_.messages[0].request;
        // The expected count is computed the same way the window measures it. It is formatted with
        // the current locale so its group separator matches the question's text.
        const int lacking =
            MeasureCoverage(ProfileByIndex(0), {"UnDotum", {}, CHINESEBIG5_CHARSET, 0}).Missing();
        QVERIFY2(ask.text.startsWith("UnDotum lacks " + QLocale().toString(lacking) + " of the "),
                 qPrintable(ask.text));
        QVERIFY2(ask.text.contains(" (U+"), qPrintable(ask.text));  // a few of them, named
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ask.defaultButton, QMessageBox::No);
        QCOMPARE(ask.icon, QMessageBox::Warning);
        QVERIFY(!QFile::exists(printer_));
        QCOMPARE(form_->Label1->text(), QString("  "));  // nothing was drawn either
        CheckControlsBack();

        // Yes sends it, blanks and all.
        AnswerFontId(1, false);
        // The same command answered Yes: the last box is Finish and the stream ends normally.
        AnswerFont("UnDotum");
        modals_.messageAnswers.push_back(QMessageBox::Yes);
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QCOMPARE(modals_.messages.back().request.text, QString("Finish"));
        QVERIFY(Received().endsWith("~X5\r\n"));
    }

    // A rejected font chooser ends the command with no box and no output.
    void cancelledFontEndsSilently() {
        AnswerFontId(1, false);
        modals_.dialogAnswers.push_back([](QDialog& d) { d.reject(); });
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QVERIFY(modals_.messages.empty());
        QVERIFY(!QFile::exists(printer_));
        CheckControlsBack();
    }

    // The target's directory does not exist. The result is one critical box that names the path,
    // and no Finish. The status line keeps the downloading text, showing the failure came after
    // drawing began.
    void unopenablePortShowsAnErrorAndNoFinish() {
        const std::string nowhere = dir_.filePath("no-such-dir/printer").toStdString();
        form_->SetPortTarget([nowhere](int) { return "file:" + nowhere; });
        form_->cbBig5FontSize->setCurrentIndex(0);
        AnswerFontId(1, false);
        AnswerFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        QCOMPARE(modals_.messages.size(), std::size_t{1});
        const MessageRequest& box = modals_.messages[0].request;
        QVERIFY(box.text != "Finish");
        QVERIFY2(box.text.contains("no-such-dir"), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(form_->Label1->text(), QString("Font Downloading......"));
        CheckControlsBack();

        // Clear to the same port fails the same way, after its question.
        modals_.messages.clear();
        // Clear first asks its question, then reports the same open failure. So two messages are
        // recorded after the list was cleared.
        modals_.messageAnswers.push_back(QMessageBox::Yes);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QCOMPARE(modals_.messages.size(), std::size_t{2});
        QCOMPARE(modals_.messages[1].request.icon, QMessageBox::Critical);
        CheckControlsBack();
    }
};

// Creates the application and runs each private slot, with init before it and cleanup after it.
QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
