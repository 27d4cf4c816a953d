// The "Printer ports…" dialog and Stop: an assignment made in the window decides where Start
// sends, and a send stopped half way closes the port and ends without "Finish".
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "gui/Unit1.h"
#include "gui/font_chooser.h"
#include "gui/gauge_bar.h"
#include "gui/ports_dialog.h"
#include "gui/radio_group.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "pseudo_terminal.h"
#include "scripted_modals.h"
#include "stream/download_framing.h"
#include "temp_dir.h"

using namespace tavelin;
using namespace tavelin::gui;

namespace {
// rdPort button index used for COM3; its tooltip is read after COM3 is assigned.
constexpr int kCom3 = 3;
// Exact text of the stop question; Escape, Stop and closing the window during a send must all ask
// it.
const QString kStopQuestion =
    "Stop sending? The printer keeps an incomplete font until it is cleared or sent again.";
}  // namespace

class PortsAndStopTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir config_;
    test::ScriptedModals modals_;
    std::unique_ptr<TForm1> form_;

    // Texts of every message box ScriptedModals recorded, in the order they were shown.
    std::vector<QString> MessageTexts() const {
        std::vector<QString> texts;
        for (const auto& m : modals_.messages) texts.push_back(m.request.text);
        return texts;
    }

    // Queues answers for the two dialogs Start opens before sending, used in that order: the first
    // (font ID) is accepted as it stands, the second must be a FontChooser and is given the named
    // family.
    void AnswerFontIdAndFont(const QString& family) {
        modals_.dialogAnswers.push_back([](QDialog& d) { d.accept(); });
        modals_.dialogAnswers.push_back([=](QDialog& d) {
            auto& chooser = dynamic_cast<FontChooser&>(d);
            QVERIFY(chooser.SelectFamily(family));
            chooser.accept();
        });
    }

    // The form gets modals_, so each of its dialogs and message boxes takes a scripted answer
    // instead of waiting for a user.
    void ShowForm() {
        form_ = std::make_unique<TForm1>(modals_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    static void ClickItem(RadioGroup* group, int index) {
        // (4, 4) lands inside the item whatever its size.
        QTest::mouseClick(group->Item(index), Qt::LeftButton, {}, QPoint(4, 4));
    }

  private slots:
    void init() {
        QVERIFY(config_.isValid());
        // Points the XDG config folders into the temporary folder so saved port assignments never
        // come from the real configuration; removing ports.conf lets each test start with no
        // assignment.
        qputenv("XDG_CONFIG_HOME", config_.filePath("user").toUtf8());
        qputenv("XDG_CONFIG_DIRS", config_.filePath("system").toUtf8());
        QFile::remove(config_.filePath("user/tavelin/ports.conf"));
        // Drops answers and records left over from the previous test.
        modals_ = {};
    }
    void cleanup() {
        form_.reset();
        // Each test must have scripted every dialog it caused and used every answer it queued.
        QCOMPARE(modals_.unexpectedDialogs, 0);
        QVERIFY(modals_.dialogAnswers.empty());
    }

    void thePortsControlCoversNoOtherControlAndRightClickOpensItToo() {
        ShowForm();
        QVERIFY(form_->btPorts->isVisible());
        QCOMPARE(form_->btPorts->text(), QString("Printer ports\u2026"));
        // Only named direct children are compared; unnamed widgets are skipped.
        for (QWidget* other : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == form_->btPorts || other->objectName().isEmpty()) continue;
            QVERIFY2(!other->geometry().intersects(form_->btPorts->geometry()),
                     qPrintable(other->objectName()));
        }
        QVERIFY(form_->rect().contains(form_->btPorts->geometry()));

        int opened = 0;
        auto count = [&](QDialog& d) {
            QVERIFY(qobject_cast<PortsDialog*>(&d));
            ++opened;
            d.accept();
        };
        // Two answers for two openings, one by left click on btPorts and one by rdPort's
        // context-menu signal; if either opened nothing, an answer would be left and cleanup would
        // fail.
        modals_.dialogAnswers.push_back(count);
        modals_.dialogAnswers.push_back(count);
        QTest::mouseClick(form_->btPorts, Qt::LeftButton);
        emit form_->rdPort->customContextMenuRequested(QPoint(10, 10));
        QCOMPARE(opened, 2);
    }

    // A pty offered as this machine's serial line: assigned to COM3 in the dialog, it shows in
    // COM3's tooltip, brings the baud group, and Start sends there what a file would get.
    void aPtyAssignedToCom3TakesTheDownload() {
        testing::Pty pty;
        const QString slave = QString::fromStdString(pty.slavePath());
        ShowForm();
        PortSources sources;
        // Port discovery returns just the pty, described as an accessible USB adapter, and the
        // queue list one idle CUPS queue, so the found list has exactly two rows.
        sources.ports = [&] {
            PortInfo adapter;
            adapter.path = pty.slavePath();
            adapter.manufacturer = "FTDI";
            adapter.product = "USB-Serial";
            adapter.exists = adapter.accessible = true;
            return std::vector<PortInfo>{adapter};
        };
        sources.queues = [](std::string&) {
            return std::vector<CupsQueue>{{"Labels", "Dock 3", "idle", "", true}};
        };
        form_->SetPortSources(sources);

        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& ports = dynamic_cast<PortsDialog&>(d);
            // Row 0 is the pty with manufacturer and product and "yes" in column 2; row 1 is the
            // queue, prefixed "cups:".
            QCOMPARE(ports.lsFound->topLevelItemCount(), 2);
            QVERIFY(ports.lsFound->topLevelItem(0)->text(1).contains("FTDI USB-Serial"));
            QCOMPARE(ports.lsFound->topLevelItem(0)->text(2), QString("yes"));
            QCOMPARE(ports.lsFound->topLevelItem(1)->text(0), QString("cups:Labels"));
            ports.SelectItem("COM3");
            // Picking the found device must fill the target field with its path.
            QVERIFY(ports.SelectTarget(slave));
            QCOMPARE(ports.edTarget->text(), slave);
            QTest::mouseClick(ports.btAssign, Qt::LeftButton);
            QVERIFY2(ports.lbResult->text().contains("COM3 now goes to"),
                     qPrintable(ports.lbResult->text()));
            // A refusal says why and changes nothing.
            ports.SelectItem("COM1");
            ports.edTarget->setText("bogus:printer");
            QTest::mouseClick(ports.btAssign, Qt::LeftButton);
            QVERIFY2(ports.lbResult->text().contains("is not a device or URI"),
                     qPrintable(ports.lbResult->text()));
            d.accept();
        });
        QTest::mouseClick(form_->btPorts, Qt::LeftButton);
        // Once the dialog closes, COM3's tooltip shows the pty path, marks it assigned and reports
        // it present.
        const QString tip = form_->rdPort->Item(kCom3)->toolTip();
        QVERIFY2(tip.contains(slave) && tip.contains("(assigned)") && tip.contains("present"),
                 qPrintable(tip));
        // COM1's refused target changed nothing, so it still shows /dev/ttyS0.
        QVERIFY(form_->rdPort->Item(1)->toolTip().contains("/dev/ttyS0"));

        ClickItem(form_->rdPort, kCom3);
        // Choosing COM3, now a serial line, must show the baud-rate group.
        QVERIFY(form_->rdBaudRate->isVisible());
        ClickItem(form_->rdBaudRate, 0);  // 9600 baud: a pty takes it like any line

        form_->cbBig5FontSize->setCurrentIndex(0);  // 16x16
        const CharsetProfile& big5 = ProfileByIndex(0);
        // Expected size of the whole download, computed from the Big5 profile and its 16-pixel
        // image layout; the reader collects that many bytes from the pty master.
        const ImageLayout layout = ImageLayoutOf(big5, 16);
        const auto length = std::size_t(DownloadStreamLength(
            {big5.Letter, 1, 16, std::int32_t(layout.DoubleByteLength)}, layout.ImageLength));
        // Started before Start so the master side is drained while the form writes; Join returns
        // what arrived.
        testing::PtyReader reader(pty.master(), length, 65536, std::chrono::microseconds(0));
        AnswerFontIdAndFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        // A complete send ends with exactly one message, "Finish".
        QCOMPARE(MessageTexts(), std::vector<QString>{"Finish"});
        const auto& viaPty = reader.Join();

        // The same download into a file.
        QTemporaryDir dir;
        const std::string file = dir.filePath("direct.bin").toStdString();
        // Every port now resolves to a file, so the same click writes the download to disk for
        // comparison.
        form_->SetPortTarget([&](int) { return "file:" + file; });
        AnswerFontIdAndFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        const auto direct = testing::ReadBytes(file);
        QCOMPARE(direct.size(), length);
        QCOMPARE(viaPty.size(), direct.size());
        // The pty must receive byte for byte what the file got.
        QVERIFY(viaPty == direct);
    }

    // A printer read by this thread, slowly: Escape asks and No goes on; Stop asks and Yes
    // closes the port at once, says how far it got, and no "Finish".
    void stopMidSendClosesThePortAndShowsNoFinish() {
        ShowForm();
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost));
        QByteArray received;
        QPointer<QTcpSocket> link;
        bool closedByPort = false;
        bool escaped = false, stopped = false;
        connect(&printer, &QTcpServer::newConnection, this, [&] {
            link = printer.nextPendingConnection();
            // A small read buffer and 4096-byte reads keep the printer slow, so the form is still
            // sending when Escape and Stop are pressed.
            link->setReadBufferSize(16384);
            connect(link, &QTcpSocket::disconnected, this, [&] { closedByPort = true; });
            connect(link, &QTcpSocket::readyRead, this, [&] {
                // After Stop, everything left is drained so the connection can end.
                received += link->read(stopped ? link->bytesAvailable() : 4096);
                if (stopped) return;
                QVERIFY(form_->Sending());
                QCOMPARE(form_->btDownload->text(), QString("Stop"));
                // Past 40,000 bytes Escape asks the stop question; No is queued, so the send must
                // go on.
                if (!escaped && received.size() > 40'000) {
                    escaped = true;
                    modals_.messageAnswers.push_back(QMessageBox::No);
                    QTest::keyClick(form_.get(), Qt::Key_Escape);
                    QVERIFY(form_->Sending());
                } else if (!stopped && received.size() > 100'000) {
                    stopped = true;
                    modals_.messageAnswers.push_back(QMessageBox::Yes);
                    QVERIFY(form_->btDownload->isEnabled());
                    QTest::mouseClick(form_->btDownload, Qt::LeftButton);
                }
            });
        });
        const std::string target = "socket://127.0.0.1:" + std::to_string(printer.serverPort());
        form_->SetPortTarget([target](int) { return target; });
        AnswerFontIdAndFont("AR PL UMing TW");
        // The click runs the whole send; the printer's slots run while it is in progress, so every
        // check below sees all three messages.
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);

        const auto texts = MessageTexts();
        // Two stop questions, one for Escape and one for Stop, then a report of the stop in place
        // of "Finish".
        QCOMPARE(texts.size(), std::size_t{3});
        QCOMPARE(texts[0], kStopQuestion);
        QCOMPARE(texts[1], kStopQuestion);
        QVERIFY2(texts[2].contains("stopped on request after") && texts[2].contains("990,623"),
                 qPrintable(texts[2]));
        // The stop question defaults to No, so Enter alone does not stop a send.
        QCOMPARE(modals_.messages[0].request.defaultButton, QMessageBox::No);
        // The port closed without waiting for the rest: the printer sees the end of the line.
        QTRY_VERIFY_WITH_TIMEOUT(closedByPort, 30000);
        QVERIFY(!form_->Sending());
        QCOMPARE(form_->btDownload->text(), QString("Start"));
    }

    void closingWhileSendingAsksAndClosesOnceStopped() {
        ShowForm();
        QTcpServer printer;
        QVERIFY(printer.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> link;
        bool asked = false;
        connect(&printer, &QTcpServer::newConnection, this, [&] {
            link = printer.nextPendingConnection();
            link->setReadBufferSize(16384);
            connect(link, &QTcpSocket::readyRead, this, [&] {
                link->read(4096);
                if (asked) return;
                asked = true;
                modals_.messageAnswers.push_back(QMessageBox::Yes);
                // Closing during a send asks the stop question and is refused for now; with Yes
                // queued the send stops, and the window closes afterwards, which the last check
                // confirms.
                QVERIFY(!form_->close());  // not yet: the port closes first
            });
        });
        const std::string target = "socket://127.0.0.1:" + std::to_string(printer.serverPort());
        form_->SetPortTarget([target](int) { return target; });
        AnswerFontIdAndFont("AR PL UMing TW");
        QTest::mouseClick(form_->btDownload, Qt::LeftButton);
        QVERIFY(asked);
        QCOMPARE(MessageTexts().front(), kStopQuestion);
        QVERIFY(MessageTexts().back().contains("stopped on request"));
        // The window closed itself once the send had stopped.
        QVERIFY(!form_->isVisible());
    }
};

QTEST_MAIN(PortsAndStopTest)
#include "ports_and_stop_test.moc"
