/*
 * Builds and runs the modal font ID question: a list of kFirstFontId to kLastFontId with a default
 * OK button that accepts. Each show resets the list to its first ID, focuses it and refits the
 * window at a fixed top-left. A bare Escape is swallowed, so OK or the title-bar close are the
 * only ways out. FontId parses the shown text, whichever way the dialog closed.
 */
#include "gui/Unit3.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "gui/outer_geometry.h"
#include "profiles/image_layout.h"

namespace tavelin::gui {

namespace {
constexpr QSize kOuterSize{313, 237};
constexpr QPoint kTopLeft{193, 173};
}  // namespace

TfrmSelectID::TfrmSelectID(QWidget* owner) : QDialog(owner) {
    setObjectName("frmSelectID");
    setWindowTitle("Select ID");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // Where the face is missing, Arial's stand-in keeps its width; the default sans is wider.
    QFont font(QFontDatabase::hasFamily("MS Sans Serif") ? "MS Sans Serif" : "Arial");
    font.setPixelSize(16);
    setFont(font);

    Label1 = new QLabel("Select Asian Font ID: (1-8)", this);
    Label1->setObjectName("Label1");
    // At least 188 pixels wide, or wider if the text needs it.
    Label1->setGeometry(48, 40, std::max(188, Label1->sizeHint().width()), 20);

    cbFontID = new QComboBox(this);
    cbFontID->setObjectName("cbFontID");
    cbFontID->setGeometry(72, 80, 145, 28);
    // Items are the plain numbers, so FontId's toInt returns the same ID.
    for (int id = kFirstFontId; id <= kLastFontId; ++id) cbFontID->addItem(QString::number(id));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(184, 152, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(cbFontID, BitBtn1);
    resize(kOuterSize);
    move(kTopLeft);
}

int TfrmSelectID::FontId() const {
    return cbFontID->currentText().toInt();
}

void TfrmSelectID::FormShow() {
    cbFontID->setCurrentIndex(0);
}

void TfrmSelectID::showEvent(QShowEvent* event) {
    // Resetting on every show means an earlier answer never becomes the next default.
    FormShow();
    cbFontID->setFocus();
    QDialog::showEvent(event);
    // The refit comes after the base show, at the fixed top-left of kTopLeft.
    RefitAfterShow(*this, kOuterSize, false, kTopLeft);
}

void TfrmSelectID::keyPressEvent(QKeyEvent* event) {
    // No Cancel button, so Escape has nothing to press.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tavelin::gui
