/*
 * Keeps the download's font between runs and gives a copy of it to a FontChooser on each Execute;
 * only an accepted chooser replaces it. The stored face may be a Windows name, so ResolvedFace
 * maps it to an installed family both for the chooser and for the core.
 */
#include "gui/font_dialog.h"

#include <QApplication>
#include <QPalette>

#include "font/font_catalog.h"
#include "gui/font_chooser.h"
#include "gui/modal_runner.h"

namespace tavelin::gui {

FontDialog::FontDialog(ModalRunner& modals, QWidget* owner)
    : QObject(owner), modals_(modals), owner_(owner) {
    setObjectName("dlFont");
    font_.face = QStringLiteral("MS Mincho");
    font_.charset = SHIFTJIS_CHARSET;
    font_.pointSize = 24;
    // The colour starts from the palette's window text colour rather than the struct's black
    // default.
    font_.color = QApplication::palette().color(QPalette::WindowText);
}

QString FontDialog::ResolvedFace() const {
    return QString::fromStdString(ResolveWindowsFace(font_.face.toStdString()));
}

void FontDialog::LimitToSize(int size) {
    // Setting both bounds and the current size keeps the kept font inside the one size the chooser
    // allows.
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

ChosenFont ToChosenFont(const FontSettings& settings) {
    ChosenFont chosen;
    chosen.face = settings.face.toStdString();
    chosen.style = settings.style;
    chosen.charset = settings.charset;
    // rgb() keeps alpha in the top byte; the mask leaves only the 24 colour bits, so opaque red
    // 0xFFFF0000 becomes 0xFF0000.
    chosen.color = settings.color.rgb() & 0xFFFFFFu;
    return chosen;
}

ChosenFont FontDialog::Chosen() const {
    ChosenFont chosen = ToChosenFont(font_);
    chosen.face = ResolvedFace().toStdString();
    return chosen;
}

}  // namespace tavelin::gui
