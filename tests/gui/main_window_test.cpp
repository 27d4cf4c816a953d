// The main window on the offscreen platform: its start-up state and the handlers that keep
// the character set, the size lists, the font face and the port groups consistent.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

#include "gui/Unit1.h"
#include "gui/font_dialog.h"
#include "gui/gauge_bar.h"
#include "gui/japanese_picture.h"
#include "gui/radio_group.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "scripted_modals.h"

using namespace tavelin;
using namespace tavelin::gui;

// Each slot starts from a new TForm1 with empty scripted modals. Most slots show it first. The
// picture and port-choice checks work on the unshown window.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    test::ScriptedModals modals_;
    std::unique_ptr<TForm1> form_;

    // After exposure, waits until the frame settles at 481x417, since the frame size may arrive
    // later than the first expose.
    void ShowForm() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTRY_COMPARE(form_->frameGeometry().size(), QSize(481, 417));
    }

    // In profile order 0 to 3, matching ProfileByIndex and cbCountry's index.
    QList<QComboBox*> SizeLists() const {
        return {form_->cbBig5FontSize, form_->cbGBFontSize, form_->cbJapanFontSize,
                form_->cbKoreanFontSize};
    }

    // Exactly the size list of `index` is shown.
    void CheckShownList(int index) {
        // Checked with isVisibleTo, relative to the form rather than to the screen.
        for (int i = 0; i < 4; ++i) QCOMPARE(SizeLists()[i]->isVisibleTo(form_.get()), i == index);
    }

    void ClickPortItem(RadioGroup* group, int index) {
        // Clicks at (6, 8) inside the item, then checks that the group's index followed the click.
        QTest::mouseClick(group->Item(index), Qt::LeftButton, {}, QPoint(6, 8));
        QCOMPARE(group->ItemIndex(), index);
    }

  private slots:
    void init() {
        modals_ = {};
        form_ = std::make_unique<TForm1>(modals_);
    }
    void cleanup() { form_.reset(); }

    // The start-up state. The title is shown, the window is centred on the available area, and
    // Big5 is checked with its list shown. Every list is at 24, the port is LPT1, and the baud
    // group is hidden at 115200. The gauge is empty from 0 to 100, the status line is two blanks,
    // and no box or dialog has opened.
    void startsWithBig5At24AndLpt1() {
        ShowForm();
        QCOMPARE(form_->windowTitle(), QString("Tavelin V2.40 "));
        const QRect area = form_->screen()->availableGeometry();
        QCOMPARE(form_->frameGeometry().center(), area.center());

        QVERIFY(form_->rbBig5->isChecked());
        QVERIFY(!form_->rbGB->isChecked() && !form_->rbJapan->isChecked() &&
                !form_->rbKorean->isChecked());
        QCOMPARE(form_->cbCountry->currentIndex(), 0);
        QVERIFY(!form_->cbCountry->isVisible());
        CheckShownList(0);
        for (int i = 0; i < 4; ++i) {
            const auto& profile = ProfileByIndex(i);
            QCOMPARE(SizeLists()[i]->objectName(), QString::fromUtf8(profile.SizeListName));
            QCOMPARE(SizeLists()[i]->currentText(),
                     QString::fromStdString(SizeListText(profile, 24)));
        }
        // The list text for the Big5 24x24 entry, with its image size in bytes.
        QCOMPARE(form_->cbBig5FontSize->currentText(), QString("24x24 (Size: 991,232 bytes)"));

        QCOMPARE(form_->rdPort->ItemIndex(), 0);
        QVERIFY(!form_->rdBaudRate->isVisible());
        QCOMPARE(form_->rdBaudRate->SelectedText(), QString("115200"));
        QVERIFY(form_->Gauge->isVisible());
        QCOMPARE(form_->Gauge->Percent(), 0);
        QCOMPARE(form_->Gauge->MinValue(), 0);
        QCOMPARE(form_->Gauge->MaxValue(), 100);
        QCOMPARE(form_->Label1->text(), QString("  "));

        // The design-time face, not the Big5 default: nothing ran cbCountryChange yet.
        QCOMPARE(form_->dlFont->Font().face, QString("MS Mincho"));
        // The design-time name as it is listed after resolving.
        QCOMPARE(form_->dlFont->ResolvedFace(), QString("IPAMincho"));
        QCOMPARE(int{form_->dlFont->Font().charset}, int{SHIFTJIS_CHARSET});
        QCOMPARE(form_->dlFont->Font().pointSize, 24);
        // Minimum and maximum are equal, so the chooser offers one size.
        QCOMPARE(form_->dlFont->MinFontSize(), 24);
        QCOMPARE(form_->dlFont->MaxFontSize(), 24);
        QCOMPARE(form_->dlFont->Font().style, FontStyle{});

        QVERIFY(form_->isEnabled() && form_->btDownload->isEnabled() &&
                form_->BitBtn1->isEnabled());
        QCOMPARE(modals_.messages.size(), std::size_t{0});
        QCOMPARE(modals_.dialogsShown, 0);
    }

    // Geometries are in window coordinates. The text is a button's caption or a group's title, and
    // empty for the others.
    void controlsSitWhereTheyShould_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("rbBig5") << "rbBig5" << QRect(80, 8, 233, 17)
                                << "Chinese Traditional (Big5)";
        QTest::newRow("rbGB") << "rbGB" << QRect(80, 32, 225, 17) << "Chinese Simplified (GB)";
        QTest::newRow("rbJapan") << "rbJapan" << QRect(80, 56, 17, 17) << "JAPANESE";
        QTest::newRow("Image2") << "Image2" << QRect(96, 52, 209, 33) << "";
        QTest::newRow("rbKorean") << "rbKorean" << QRect(80, 80, 233, 17)
                                  << "KOREAN (KS X 1001:1992)";
        for (const char* list :
             {"cbBig5FontSize", "cbGBFontSize", "cbJapanFontSize", "cbKoreanFontSize"})
            QTest::newRow(list) << list << QRect(80, 104, 257, 26) << "";
        QTest::newRow("btDownload") << "btDownload" << QRect(80, 136, 257, 41) << "Start";
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(344, 152, 75, 25) << "Clear";
        QTest::newRow("rdPort") << "rdPort" << QRect(8, 184, 289, 97) << "Port";
        QTest::newRow("rdBaudRate") << "rdBaudRate" << QRect(304, 192, 153, 89) << "Baud Rate";
        QTest::newRow("Gauge") << "Gauge" << QRect(8, 288, 449, 44) << "";
    }

    // Each listed control sits at its geometry and uses Arial at 16 pixels. Buttons compare their
    // text and group boxes their title.
    void controlsSitWhereTheyShould() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        ShowForm();
        auto* widget = form_->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->font().family(), QString("Arial"));
        QCOMPARE(widget->font().pixelSize(), 16);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) QCOMPARE(button->text(), text);
        if (auto* group = qobject_cast<QGroupBox*>(widget)) QCOMPARE(group->title(), text);
    }

    // Label1 lies inside the window at x 32. No direct child other than the hidden cbCountry
    // overlaps it.
    void statusLineIsNeverCovered() {
        ShowForm();
        const QRect label = form_->Label1->geometry();
        QCOMPARE(label.left(), 32);
        QVERIFY(form_->rect().contains(label));
        for (auto* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child == form_->Label1 || child == form_->cbCountry) continue;
            QVERIFY2(!child->geometry().intersects(label), qPrintable(child->objectName()));
        }
    }

    void portItemsRunColumnByColumn() {
        ShowForm();
        // Seven port items in caption order, three columns of up to four.
        QCOMPARE(form_->rdPort->Count(), 7);
        const QStringList captions = {
            "LPT1", "COM1", "COM2", "COM3", "COM4", "LPT2", "USB(32bits only)"};
        for (int i = 0; i < 7; ++i) QCOMPARE(form_->rdPort->Item(i)->text(), captions[i]);
        // First column LPT1..COM3 top down, second COM4, LPT2, USB level with the first three.
        auto pos = [this](int i) { return form_->rdPort->Item(i)->geometry().topLeft(); };
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(pos(i).x(), pos(0).x());
            QVERIFY(pos(i).y() > pos(i - 1).y());
        }
        for (int i = 4; i < 7; ++i) {
            QVERIFY(pos(i).x() > pos(0).x());
            QCOMPARE(pos(i).y(), pos(i - 4).y());
        }
        // Items must have pixel size 16, and the family actually resolved must match btDownload's.
        // A missing Arial therefore falls back the same way for both.
        for (auto* group : {form_->rdPort, form_->rdBaudRate})
            for (int i = 0; i < group->Count(); ++i) {
                const QFontInfo shown(group->Item(i)->font());
                QCOMPARE(group->Item(i)->font().pixelSize(), 16);
                QCOMPARE(shown.family(), QFontInfo(form_->btDownload->font()).family());
            }
        // Four rates in a single column.
        QCOMPARE(form_->rdBaudRate->Count(), 4);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(form_->rdBaudRate->Item(i)->x(), form_->rdBaudRate->Item(0)->x());
    }

    // Focus starts in the shown Big5 size list. Each Tab is checked against the expected next
    // stop.
    void focusStartsInTheShownListAndTabsInOrder() {
        ShowForm();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTRY_COMPARE(QApplication::focusWidget(), form_->cbBig5FontSize);
        // Hidden lists and groups are skipped; of each radio set only the selected item stops.
        const QList<QWidget*> expected = {form_->btDownload, form_->rdPort->Item(0), form_->BitBtn1,
                                          form_->rbBig5, form_->cbBig5FontSize};
        // Each Tab starts from whatever holds focus, so one wrong stop fails every later one.
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        // With Korean and COM3 picked the baud group joins in and the stops move along.
        QTest::mouseClick(form_->rbKorean, Qt::LeftButton);
        ClickPortItem(form_->rdPort, 3);
        form_->cbKoreanFontSize->setFocus();
        // COM3 makes the baud group visible, so its selected item becomes a stop after the port.
        const QList<QWidget*> then = {form_->rdPort->Item(3), form_->rdBaudRate->Item(3),
                                      form_->BitBtn1,         form_->rbKorean,
                                      form_->btDownload,      form_->cbKoreanFontSize};
        for (QWidget* next : then) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // GB then Big5. Each list keeps its own index: GB starts at 1 and Big5 keeps the 0 the user
    // picked. Each change applies that set's default face, while the character set stays at the
    // design-time Shift-JIS. No box is shown.
    void gbThenBig5AppliesBothDefaultFacesAndKeepsEachListsSize() {
        ShowForm();
        form_->cbBig5FontSize->setCurrentIndex(0);  // the user picks 16x16 for Big5

        QTest::mouseClick(form_->rbGB, Qt::LeftButton);
        QVERIFY(form_->rbGB->isChecked() && !form_->rbBig5->isChecked());
        QCOMPARE(form_->cbCountry->currentIndex(), 1);
        CheckShownList(1);
        QCOMPARE(form_->cbGBFontSize->currentIndex(), 1);
        QCOMPARE(form_->dlFont->ResolvedFace(), QString("AR PL UMing CN"));
        const QString gbFace = form_->dlFont->Font().face;
        QVERIFY(gbFace != "MS Mincho");

        QTest::mouseClick(form_->rbBig5, Qt::LeftButton);
        QCOMPARE(form_->cbCountry->currentIndex(), 0);
        CheckShownList(0);
        QCOMPARE(form_->cbBig5FontSize->currentIndex(), 0);
        QCOMPARE(form_->dlFont->ResolvedFace(), QString("AR PL UMing TW"));
        QVERIFY(form_->dlFont->Font().face != gbFace);
        // Only the face changes.
        QCOMPARE(int{form_->dlFont->Font().charset}, int{SHIFTJIS_CHARSET});
        QCOMPARE(modals_.messages.size(), std::size_t{0});
    }

    // Korean chosen after GB keeps the GB face that was applied.
    void japaneseAndKoreanKeepTheFaceTheyFind() {
        ShowForm();
        QTest::mouseClick(form_->rbGB, Qt::LeftButton);
        QTest::mouseClick(form_->rbKorean, Qt::LeftButton);
        QCOMPARE(form_->cbCountry->currentIndex(), 3);
        CheckShownList(3);
        QCOMPARE(form_->dlFont->ResolvedFace(), QString("AR PL UMing CN"));
    }

    // A click on the picture selects Japanese and shows its list. The face stays MS Mincho.
    void pictureSelectsJapanese() {
        ShowForm();
        QTest::mouseClick(form_->Image2, Qt::LeftButton, {}, QPoint(200, 30));
        QVERIFY(form_->rbJapan->isChecked());
        QVERIFY(!form_->rbBig5->isChecked());
        QCOMPARE(form_->cbCountry->currentIndex(), 2);
        CheckShownList(2);
        QCOMPARE(form_->dlFont->Font().face, QString("MS Mincho"));

        // A second click on the picture changes nothing.
        QTest::mouseClick(form_->Image2, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(form_->rbJapan->isChecked());
        CheckShownList(2);
    }

    // The picture is 163x25 in one bit per pixel. The kanji are on the left, up to x 60, and the
    // word from x 70 on.
    void pictureShowsTheKanjiAndTheWordInTwoColours() {
        const QImage& picture = form_->Image2->Picture();
        QCOMPARE(picture.size(), QSize(163, 25));
        QCOMPARE(picture.format(), QImage::Format_Mono);
        // Ink where the three kanji stand and where JAPANESE stands, and white around them.
        auto inkIn = [&](int x0, int x1) {
            int ink = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = x0; x < x1; ++x) ink += qGray(picture.pixel(x, y)) < 128;
            return ink;
        };
        QVERIFY(inkIn(0, 60) > 100);
        QVERIFY(inkIn(70, 163) > 100);
        // Under half of all 4,075 pixels are ink, so the background is white.
        QVERIFY(inkIn(0, 163) < 163 * 25 / 2);
        // The kanji stand about 18 pixels high: ink over at least 15 rows of the left part.
        int inkRows = 0;
        for (int y = 0; y < picture.height(); ++y) {
            bool any = false;
            for (int x = 0; x < 60; ++x) any = any || qGray(picture.pixel(x, y)) < 128;
            inkRows += any;
        }
        // The row count is printed on failure.
        QVERIFY2(inkRows >= 15 && inkRows <= 21, qPrintable(QString::number(inkRows)));
        // White is transparent on the window: the corner shows the window's colour.
        ShowForm();
        // The grabbed widget's top-right pixel must match the window colour, not white.
        const QImage shown = form_->Image2->grab().toImage();
        QCOMPARE(shown.pixelColor(162, 0), form_->palette().color(QPalette::Window));
    }

    // A serial port shows the baud group at 115200. 9600 picked there survives LPT2 and USB, which
    // hide the group, and reappears with COM1.
    void serialPortsShowTheBaudGroup() {
        ShowForm();
        ClickPortItem(form_->rdPort, 3);  // COM3
        QVERIFY(form_->rdBaudRate->isVisible());
        QCOMPARE(form_->rdBaudRate->SelectedText(), QString("115200"));
        ClickPortItem(form_->rdBaudRate, 0);  // 9600

        ClickPortItem(form_->rdPort, 5);  // LPT2
        QVERIFY(!form_->rdBaudRate->isVisible());
        ClickPortItem(form_->rdPort, 6);  // USB
        QVERIFY(!form_->rdBaudRate->isVisible());

        ClickPortItem(form_->rdPort, 1);  // COM1 brings back the rate picked before
        QVERIFY(form_->rdBaudRate->isVisible());
        QCOMPARE(form_->rdBaudRate->SelectedText(), QString("9600"));
        ClickPortItem(form_->rdPort, 0);
        QVERIFY(!form_->rdBaudRate->isVisible());
    }

    void portChoiceFollowsTheGroups_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("target");
        QTest::newRow("LPT1") << 0 << "LPT1";
        QTest::newRow("COM4") << 4 << "COM4";
        QTest::newRow("LPT2") << 5 << "LPT2";
        QTest::newRow("USB") << 6 << "USB";
    }

    // Set by index on the unshown window. Baud index 1 gives 19200 for every row, parallel and USB
    // included.
    void portChoiceFollowsTheGroups() {
        QFETCH(int, item);
        QFETCH(QString, target);
        form_->rdPort->SetItemIndex(item);
        form_->rdBaudRate->SetItemIndex(1);
        const PortChoice port = form_->CurrentPort();
        QCOMPARE(QString::fromStdString(port.target), target);
        QCOMPARE(port.baud, 19200);
    }

    // Maximum 10, so each AddProgress is a tenth.
    void gaugePaintsAtOnceWithoutAnEventLoop() {
        ShowForm();
        GaugeBar& gauge = *form_->Gauge;
        gauge.SetMaxValue(10);
        const int before = gauge.PaintCount();
        gauge.AddProgress();  // 10 %: painted now, no event processed in between
        QCOMPARE(gauge.PaintCount(), before + 1);
        const QImage shot = gauge.grab().toImage();
        // (3, 22) lies inside the filled tenth of the 449-pixel bar, and (440, 22) lies beyond it.
        QCOMPARE(shot.pixelColor(3, 22), QColor(Qt::blue));
        QCOMPARE(shot.pixelColor(440, 22), QColor(Qt::white));
        const int afterGrab = gauge.PaintCount();
        gauge.SetProgress(10);
        gauge.AddProgress();  // held at the end: no change, no paint
        QCOMPARE(gauge.Progress(), 10);
        // One paint since the grab, and not from the held AddProgress.
        QCOMPARE(gauge.PaintCount(), afterGrab + 1);
        gauge.SetVisible(false);
        QVERIFY(gauge.isHidden());
        gauge.SetVisible(true);
        QVERIFY(gauge.isVisible());
    }

    // When no command runs, close succeeds and hides the window. The commands tests check that
    // close fails while busy.
    void closesWhenIdle() {
        ShowForm();
        QVERIFY(form_->close());
        QVERIFY(!form_->isVisible());
    }
};

// Creates the application and runs each private slot, with init before it and cleanup after it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
