// The font chooser of a download, with the fonts installed here: which faces it offers, the
// one size, the character set it proposes, the sample, and what stays for the next download.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QtTest>

#include "font/font_catalog.h"
#include "font/font_fit.h"

#include "gui/font_chooser.h"
#include "gui/font_dialog.h"
#include "profiles/charset_profiles.h"
#include "scripted_modals.h"

using namespace tavelin;
using namespace tavelin::gui;

namespace {

// qobject_cast gives null for any dialog other than the chooser. qFatal then stops the run instead
// of handing a null reference to the answer.
FontChooser& AsChooser(QDialog& dialog) {
    auto* chooser = qobject_cast<FontChooser*>(&dialog);
    if (!chooser) qFatal("the font dialog did not open the font chooser");
    return *chooser;
}

// Key presses carrying the text, as a keyboard or an input method delivers them.
void Type(QWidget* widget, const QString& text) {
    // One key press per character, with Key_unknown and the character as its text. The line edit
    // inserts that text, as it would input method text. No release events are sent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Counts pixels darker than mid grey (qGray below 128). It tells a drawn glyph from a blank cell
// in a whole sample or a cut-out part of one.
int InkOf(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

}  // namespace

// Each slot builds its own FontDialog on owner_. The chooser's handling is queued in modals_
// before Execute is called.
class FontChooserTest : public QObject {
    Q_OBJECT

  private:
    // Parent of every dialog in this fixture. It is never shown.
    QWidget owner_;
    test::ScriptedModals modals_;

  private slots:
    // Clears the answers and records of the previous slot.
    void init() { modals_ = {}; }

    // Limited to size 24 and opened for profile index 2, the chooser starts on IPAMincho with no
    // notice and offers one size. After reject, Execute returns false. Font still reports the
    // unresolved MS Mincho, while Chosen reports IPAMincho.
    void opensOnTheResolvedStartFaceWithOneSize() {
        FontDialog dialog(modals_, &owner_);
        dialog.LimitToSize(24);
        QString family, notice;
        QStringList sizes;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = AsChooser(d);
            family = chooser.findChild<QListWidget*>("familyList")->currentItem()->text();
            notice = chooser.Notice();
            auto* sizeList = chooser.findChild<QListWidget*>("sizeList");
            for (int i = 0; i < sizeList->count(); ++i) sizes << sizeList->item(i)->text();
            chooser.reject();
        });
        QVERIFY(!dialog.Execute(ProfileByIndex(2)));  // IPAMincho serves Shift-JIS
        QCOMPARE(family, QString("IPAMincho"));
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
        QCOMPARE(sizes, QStringList{"24"});
        // Cancelled: nothing changed.
        QCOMPARE(dialog.Font().face, QString("MS Mincho"));
        QCOMPARE(dialog.Chosen().face, std::string("IPAMincho"));
    }

    // A start face that cannot serve the set gives way to the set's default face, or the first
    // listed face that serves it, and the chooser says so in one line.
    void opensOnAFaceThatServesTheSet_data() {
        // Profile indices as the window orders them: 0 Big5, 1 GB, 2 Japanese, 3 Korean.
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("opened");  // empty: any face that serves the set
        QTest::newRow("Big5 from the design-time face") << 0 << "MS Mincho"
                                                        << "AR PL UMing TW";
        QTest::newRow("Korean after GB") << 3 << "AR PL UMing CN"
                                         << "";
        QTest::newRow("Japanese from a Chinese face with a Japanese script")
            << 2 << "AR PL UMing TW"
            << "";
        // UnDotum offers a script Big5 accepts but lacks many of its characters, so it too gives
        // way to the set's default face.
        QTest::newRow("Big5 from a face with the script, lacking 9,056") << 0 << "UnDotum"
                                                                         << "AR PL UMing TW";
    }

    // Accepts whatever the chooser opens on. That face must have a character set the profile
    // accepts and need no consent. The notice must be one line, start with the start face as
    // listed, and name the face chosen.
    void opensOnAFaceThatServesTheSet() {
        QFETCH(int, profile);
        QFETCH(QString, start);
        QFETCH(QString, opened);
        FontDialog dialog(modals_, &owner_);
        dialog.SetFace(start);
        FontSettings choice;
        QString notice;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            choice = AsChooser(d).Choice();
            notice = AsChooser(d).Notice();
            d.accept();
        });
        QVERIFY(dialog.Execute(ProfileByIndex(profile)));
        if (!opened.isEmpty()) QCOMPARE(choice.face, opened);
        // Checked for every row, including those with no expected face.
        QVERIFY(AcceptsCharset(ProfileByIndex(profile), choice.charset));
        const Coverage coverage = MeasureCoverage(ProfileByIndex(profile), ToChosenFont(choice));
        QVERIFY2(!coverage.NeedsConsent(), qPrintable(choice.face));
        // The face as the list shows it: a Windows name is resolved first.
        const QString shown = QString::fromStdString(ResolveWindowsFace(start.toStdString()));
        QVERIFY2(
            notice.startsWith(shown + " does not serve " + ProfileByIndex(profile).Name.data()),
            qPrintable(notice));
        QVERIFY2(notice.contains(choice.face), qPrintable(notice));
        QVERIFY(!notice.contains('\n'));
    }

    // Unifont offers at least five scripts. For profile 3, only Hangeul and Johab are enabled, in
    // that order.
    void scriptListEnablesOnlyWhatTheSetAccepts() {
        FontDialog dialog(modals_, &owner_);
        std::vector<std::uint8_t> offered, enabled;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            QVERIFY(AsChooser(d).SelectFamily("Unifont"));  // every script
            offered = AsChooser(d).OfferedCharsets();
            enabled = AsChooser(d).EnabledCharsets();
        });
        dialog.Execute(ProfileByIndex(3));
        QVERIFY(offered.size() >= 5);
        QCOMPARE(enabled, (std::vector<std::uint8_t>{HANGEUL_CHARSET, JOHAB_CHARSET}));
    }

    // At size 16, UnDotum's counts start with how many Big5 characters it lacks, computed the same
    // way as here. AR PL UMing TW lacks one, and once counting ends its line closes with the
    // number of glyphs cut by the cell.
    void showsWhatTheFaceLacksAndWhatTheCellCuts() {
        FontDialog dialog(modals_, &owner_);
        dialog.LimitToSize(16);
        QString undotum, uming;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = AsChooser(d);
            QVERIFY(chooser.SelectFamily("UnDotum"));
            undotum = chooser.FitCounts();
            QVERIFY(chooser.SelectFamily("AR PL UMing TW"));
            // The cut count finishes later than the selection. QTRY waits up to a minute,
            // processing events meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(chooser.CutCounted(), 60000);
            uming = chooser.FitCounts();
        });
        dialog.Execute(ProfileByIndex(0));
        const int lacking =
            MeasureCoverage(ProfileByIndex(0), {"UnDotum", {}, CHINESEBIG5_CHARSET, 0}).Missing();
        QVERIFY2(undotum.startsWith("Lacks " + QLocale().toString(lacking) + " of the "),
                 qPrintable(undotum));
        QVERIFY2(uming.startsWith("Lacks 1 of the "), qPrintable(uming));
        QVERIFY2(uming.contains(QRegularExpression("cut by the cell: [0-9,.]+ glyphs?$")),
                 qPrintable(uming));
    }

    // Typed text is drawn as one strip 24 pixels high: a 24-pixel cell per wide character and 16
    // pixels for the Latin letter. The chooser's default sample text is checked as well.
    void sampleDrawsWhatTheUserTypes() {
        FontDialog dialog(modals_, &owner_);
        dialog.LimitToSize(24);
        QImage typed, outside;
        QString start;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = AsChooser(d);
            QVERIFY(chooser.SelectFamily("AR PL UMing TW"));
            auto* line = chooser.findChild<QLineEdit*>("sampleText");
            start = line->text();
            line->clear();
            Type(line, QString::fromUtf8("\xE6\xB0\xB8"
                                         "A"));  // 永A
            typed = chooser.Sample();
            // Appended to the two characters already there, because the line is not cleared again.
            // Its cell, x 40 to 63, must stay blank.
            Type(line, QString::fromUtf8("\xED\x95\x9C"));  // 한, not in Big5
            outside = chooser.Sample();
        });
        dialog.Execute(ProfileByIndex(0));
        QCOMPARE(start, QString::fromUtf8("\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"
                                          "Ab"));
        QCOMPARE(typed.size(), QSize(24 + 16, 24));
        QVERIFY(InkOf(typed.copy(0, 0, 24, 24)) > 20);
        QVERIFY(InkOf(typed.copy(24, 0, 16, 24)) > 5);
        QCOMPARE(outside.size(), QSize(24 + 16 + 24, 24));
        QCOMPARE(InkOf(outside.copy(40, 0, 24, 24)), 0);
    }

    // Only faces fit for a fixed cell are listed. Monospaced and CJK faces installed here must
    // appear, and proportional ones must not.
    void offersOnlyFacesFitForACell() {
        FontDialog dialog(modals_, &owner_);
        QStringList families;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("familyList");
            for (int i = 0; i < list->count(); ++i) families << list->item(i)->text();
        });
        dialog.Execute(ProfileByIndex(0));
        for (const char* fit : {"AR PL UMing TW", "AR PL UMing CN", "IPAMincho", "UnDotum",
                                "WenQuanYi Zen Hei Mono", "DejaVu Sans Mono"})
            QVERIFY2(families.contains(fit), fit);
        for (const char* proportional : {"DejaVu Sans", "DejaVu Serif", "Nimbus Roman"})
            QVERIFY2(!families.contains(proportional), proportional);
    }

    // One face per profile that serves its character set.
    void scriptProposesTheProfilesCharacterSet_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("family");
        QTest::newRow("Big5") << 0 << "AR PL UMing TW";
        QTest::newRow("GB") << 1 << "AR PL UMing CN";
        QTest::newRow("Japanese") << 2 << "IPAMincho";
        QTest::newRow("Korean") << 3 << "UnDotum";
    }

    // After the profile's face is selected and accepted, Chosen carries that face and a character
    // set the profile accepts.
    void scriptProposesTheProfilesCharacterSet() {
        QFETCH(int, profile);
        QFETCH(QString, family);
        FontDialog dialog(modals_, &owner_);
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            QVERIFY(AsChooser(d).SelectFamily(family));
            d.accept();
        });
        QVERIFY(dialog.Execute(ProfileByIndex(profile)));
        QVERIFY(AcceptsCharset(ProfileByIndex(profile), dialog.Chosen().charset));
        QCOMPARE(QString::fromStdString(dialog.Chosen().face), family);
    }

    // Style row 3, underline and red all reach Chosen, with red packed as 0xFF0000. The next
    // Execute opens on the confirmed face, style and underline. Picking another family and then
    // rejecting leaves Chosen unchanged.
    void confirmedChoiceStaysForTheNextRun() {
        FontDialog dialog(modals_, &owner_);
        modals_.dialogAnswers.push_back([](QDialog& d) {
            auto& chooser = AsChooser(d);
            QVERIFY(chooser.SelectFamily("AR PL UMing TW"));
            chooser.findChild<QListWidget*>("styleList")->setCurrentRow(3);  // Bold Italic
            chooser.findChild<QCheckBox*>("underlineBox")->setChecked(true);
            auto* colors = chooser.findChild<QComboBox*>("colorBox");
            colors->setCurrentIndex(colors->findText("Red"));
            chooser.accept();
        });
        QVERIFY(dialog.Execute(ProfileByIndex(0)));
        const ChosenFont chosen = dialog.Chosen();
        QCOMPARE(chosen.face, std::string("AR PL UMing TW"));
        QCOMPARE(int{chosen.charset}, int{CHINESEBIG5_CHARSET});
        QCOMPARE(chosen.style, (FontStyle{true, true, true, false}));
        QCOMPARE(chosen.color, 0xFF0000u);

        // The next run opens on it; a cancel there keeps it.
        QString family;
        int style = -1;
        bool underline = false;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            family = d.findChild<QListWidget*>("familyList")->currentItem()->text();
            style = d.findChild<QListWidget*>("styleList")->currentRow();
            underline = d.findChild<QCheckBox*>("underlineBox")->isChecked();
            // Changed before the reject, to show that a cancel discards it.
            AsChooser(d).SelectFamily("IPAMincho");
            d.reject();
        });
        QVERIFY(!dialog.Execute(ProfileByIndex(0)));
        QCOMPARE(family, QString("AR PL UMing TW"));
        QCOMPARE(style, 3);
        QVERIFY(underline);
        QCOMPARE(dialog.Chosen().face, std::string("AR PL UMing TW"));
    }

    // With the size limited to 16, only "16" is listed and the sample is 16 pixels high. Style row
    // 2 draws more ink than regular.
    void sampleIsDrawnAtTheCellSize() {
        FontDialog dialog(modals_, &owner_);
        dialog.LimitToSize(16);
        QImage regular, bold;
        QStringList sizes;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = AsChooser(d);
            chooser.SelectFamily("AR PL UMing TW");
            regular = chooser.Sample();
            chooser.findChild<QListWidget*>("styleList")->setCurrentRow(2);
            bold = chooser.Sample();
            auto* sizeList = chooser.findChild<QListWidget*>("sizeList");
            for (int i = 0; i < sizeList->count(); ++i) sizes << sizeList->item(i)->text();
        });
        dialog.Execute(ProfileByIndex(0));
        QCOMPARE(sizes, QStringList{"16"});
        QCOMPARE(regular.height(), 16);
        QVERIFY(InkOf(regular) > 0);
        QVERIFY(InkOf(bold) > InkOf(regular));
    }
};

// Creates the application and runs each private slot, with init before it.
QTEST_MAIN(FontChooserTest)
#include "font_chooser_test.moc"
