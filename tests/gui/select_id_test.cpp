// The font ID question: eight IDs, "1" each time it opens, OK by Enter, no cancel at all.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "gui/Unit3.h"

using tavelin::gui::TfrmSelectID;

class SelectIdTest : public QObject {
    Q_OBJECT

  private:
    // Parent for every dialog; the first test checks it becomes the dialog's parentWidget.
    QWidget owner_;

    static void Show(TfrmSelectID& dialog) {
        dialog.show();
        // Waits until the window is exposed so geometry and focus checks see the laid-out dialog.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

  private slots:
    void showsThePromptTheEightIdsAndOk() {
        TfrmSelectID dialog(&owner_);
        Show(dialog);
        QCOMPARE(dialog.windowTitle(), QString("Select ID"));
        // Retried because the frame geometry can settle only after the window is shown.
        QTRY_COMPARE(dialog.frameGeometry(), QRect(193, 173, 313, 237));
        QCOMPARE(dialog.Label1->text(), QString("Select Asian Font ID: (1-8)"));
        QCOMPARE(dialog.Label1->pos(), QPoint(48, 40));
        QVERIFY(dialog.Label1->width() >= 188);
        // The label must be at least as wide as its text needs.
        QVERIFY(dialog.Label1->width() >= dialog.Label1->sizeHint().width());  // never clipped
        QCOMPARE(dialog.cbFontID->geometry(), QRect(72, 80, 145, 28));
        QCOMPARE(dialog.BitBtn1->geometry(), QRect(184, 152, 75, 25));
        QCOMPARE(dialog.cbFontID->count(), 8);
        // Items read "1" to "8", so index i gives ID i + 1.
        for (int i = 0; i < 8; ++i) QCOMPARE(dialog.cbFontID->itemText(i), QString::number(i + 1));
        QVERIFY(!dialog.cbFontID->isEditable());
        QCOMPARE(dialog.BitBtn1->text(), QString("OK"));
        QVERIFY(dialog.BitBtn1->isDefault());
        QVERIFY(!dialog.BitBtn1->icon().isNull());
        QCOMPARE(dialog.font().pixelSize(), 16);
        QCOMPARE(dialog.parentWidget(), &owner_);
        // A fresh dialog starts at ID 1.
        QCOMPARE(dialog.FontId(), 1);
    }

    void okGivesTheIdPicked() {
        TfrmSelectID dialog(&owner_);
        Show(dialog);
        dialog.cbFontID->setCurrentIndex(7);
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        QCOMPARE(dialog.result(), int{QDialog::Accepted});
        // Index 7 is the last item, ID 8.
        QCOMPARE(dialog.FontId(), 8);
    }

    void enterIsOkAndEscapeDoesNothing() {
        TfrmSelectID dialog(&owner_);
        Show(dialog);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Keys go to the combo box, which must have focus once the dialog is active.
        QTRY_COMPARE(QApplication::focusWidget(), dialog.cbFontID);
        // Escape must leave the dialog open, since it has no cancel.
        QTest::keyClick(dialog.cbFontID, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTest::keyClick(dialog.cbFontID, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int{QDialog::Accepted});
        QCOMPARE(dialog.FontId(), 1);
    }

    void closeBoxKeepsTheIdPicked() {
        TfrmSelectID dialog(&owner_);
        Show(dialog);
        dialog.cbFontID->setCurrentIndex(4);
        QVERIFY(dialog.close());
        QVERIFY(!dialog.isVisible());
        // The close box keeps the current pick: index 4 gives ID 5.
        QCOMPARE(dialog.FontId(), 5);
    }

    void everyShowStartsAtOne() {
        TfrmSelectID dialog(&owner_);
        Show(dialog);
        dialog.cbFontID->setCurrentIndex(5);
        dialog.close();
        // Showing the same object again must reset the pick, so the earlier index 5 is gone.
        Show(dialog);
        QCOMPARE(dialog.FontId(), 1);
    }
};

QTEST_MAIN(SelectIdTest)
#include "select_id_test.moc"
