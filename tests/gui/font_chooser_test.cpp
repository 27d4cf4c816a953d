// The font chooser of a download, with the fonts installed here: which faces it offers, the
// one size, the character set it proposes, the sample, and what stays for the next download.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QtTest>

#include "gui/font_chooser.h"
#include "gui/font_dialog.h"
#include "profiles/charset_profiles.h"
#include "scripted_modals.h"

using namespace tavelin;
using namespace tavelin::gui;

namespace {

FontChooser& AsChooser(QDialog& dialog) {
    auto* chooser = qobject_cast<FontChooser*>(&dialog);
    if (!chooser) qFatal("the font dialog did not open the font chooser");
    return *chooser;
}

int InkOf(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

}  // namespace

class FontChooserTest : public QObject {
    Q_OBJECT

  private:
    QWidget owner_;
    test::ScriptedModals modals_;

  private slots:
    void init() { modals_ = {}; }

    void opensOnTheResolvedStartFaceWithOneSize() {
        FontDialog dialog(modals_, &owner_);
        dialog.LimitToSize(24);
        QString family;
        QStringList sizes;
        std::vector<std::uint8_t> offered;
        std::uint8_t script = 0;
        modals_.dialogAnswers.push_back([&](QDialog& d) {
            auto& chooser = AsChooser(d);
            family = chooser.findChild<QListWidget*>("familyList")->currentItem()->text();
            auto* sizeList = chooser.findChild<QListWidget*>("sizeList");
            for (int i = 0; i < sizeList->count(); ++i) sizes << sizeList->item(i)->text();
            offered = chooser.OfferedCharsets();
            script = chooser.Choice().charset;
            chooser.reject();
        });
        QVERIFY(!dialog.Execute(ProfileByIndex(0)));
        QCOMPARE(family, QString("IPAMincho"));
        QCOMPARE(sizes, QStringList{"24"});
        // IPAMincho has no Big5: the Script list keeps the start character set.
        QVERIFY(std::find(offered.begin(), offered.end(), CHINESEBIG5_CHARSET) == offered.end());
        QCOMPARE(int{script}, int{SHIFTJIS_CHARSET});
        // Cancelled: nothing changed.
        QCOMPARE(dialog.Font().face, QString("MS Mincho"));
        QCOMPARE(dialog.Chosen().face, std::string("IPAMincho"));
    }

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

    void scriptProposesTheProfilesCharacterSet_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("family");
        QTest::newRow("Big5") << 0 << "AR PL UMing TW";
        QTest::newRow("GB") << 1 << "AR PL UMing CN";
        QTest::newRow("Japanese") << 2 << "IPAMincho";
        QTest::newRow("Korean") << 3 << "UnDotum";
    }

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
            AsChooser(d).SelectFamily("IPAMincho");
            d.reject();
        });
        QVERIFY(!dialog.Execute(ProfileByIndex(0)));
        QCOMPARE(family, QString("AR PL UMing TW"));
        QCOMPARE(style, 3);
        QVERIFY(underline);
        QCOMPARE(dialog.Chosen().face, std::string("AR PL UMing TW"));
    }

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

QTEST_MAIN(FontChooserTest)
#include "font_chooser_test.moc"
