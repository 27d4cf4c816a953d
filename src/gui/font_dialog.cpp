#include "font_dialog.h"

#include <QApplication>
#include <QPalette>

#include "font_catalog_bridge.h"
#include "font_chooser.h"
#include "modal_runner.h"

namespace tavelin::gui {

FontDialog::FontDialog(ModalRunner& modals, QWidget* owner)
    : QObject(owner), modals_(modals), owner_(owner) {
    setObjectName("dlFont");
    font_.face = QStringLiteral("MS Mincho");
    font_.charset = SHIFTJIS_CHARSET;
    font_.pointSize = 24;
    font_.color = QApplication::palette().color(QPalette::WindowText);
}

QString FontDialog::ResolvedFace() const {
    return ResolveFace(font_.face);
}

void FontDialog::LimitToSize(int size) {
    minFontSize_ = maxFontSize_ = size;
    font_.pointSize = size;
}

bool FontDialog::Execute(const CharsetProfile& profile) {
    FontSettings start = font_;
    start.face = ResolvedFace();
    FontChooser chooser(owner_, start, minFontSize_, maxFontSize_, profile);
    if (modals_.Exec(chooser) != QDialog::Accepted) return false;
    font_ = chooser.Choice();
    return true;
}

ChosenFont FontDialog::Chosen() const {
    ChosenFont chosen;
    chosen.face = ResolvedFace().toStdString();
    chosen.style = font_.style;
    chosen.charset = font_.charset;
    chosen.color = font_.color.rgb() & 0xFFFFFFu;
    return chosen;
}

}  // namespace tavelin::gui
