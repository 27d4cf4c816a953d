/*
 * Renders the label of the Japanese radio button as a one-bit image and shows it as a clickable
 * widget. DrawJapanesePicture paints the kanji in a family picked by KanjiFamily and the Latin
 * word beside them, without antialiasing, then thresholds the result to monochrome. The widget
 * keeps that image and a copy whose white pixels are transparent, so the background shows through.
 * A left press followed by a release inside the widget emits clicked.
 */
#include "gui/japanese_picture.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace tavelin::gui {

namespace {

// A face that holds the three kanji; the mincho ones look like the printed label.
QString KanjiFamily() {
    const QString kanji = QStringLiteral("日本語");
    const QStringList preferred = {"IPAMincho", "AR PL UMing TW", "AR PL UMing CN",
                                   "WenQuanYi Zen Hei", "Unifont"};
    const QStringList installed = QFontDatabase::families();
    // The first preferred family that is installed and has a glyph for the first kanji wins; the
    // other two characters are not checked.
    for (const auto& family : preferred) {
        if (!installed.contains(family)) continue;
        if (QFontMetrics(QFont(family)).inFontUcs4(kanji.at(0).unicode())) return family;
    }
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    // With no preferred match, the first family listed for the Japanese writing system is used; an
    // empty name leaves the choice to QFont.
    return japanese.isEmpty() ? QString() : japanese.first();
}

QFont PixelFont(const QString& family, int pixels, QFont::StyleHint hint) {
    QFont font(family);
    // Hard edges keep the later threshold from having to judge grey edge pixels.
    font.setStyleHint(hint, QFont::NoAntialias);
    // A pixel size, not a point size, keeps the picture the same on any screen resolution.
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

QImage DrawJapanesePicture() {
    QImage canvas(kJapanesePictureSize, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);

        const QFont kanji = PixelFont(KanjiFamily(), 20, QFont::Serif);
        painter.setFont(kanji);
        const int baseline = 20;
        // The point is the baseline, so the glyphs rise above y = 20 inside the 25-pixel-high
        // canvas.
        painter.drawText(QPoint(1, baseline), QStringLiteral("日本語"));
        const int kanjiEnd = 1 + QFontMetrics(kanji).horizontalAdvance(QStringLiteral("日本語"));

        const QFont latin = PixelFont("Times New Roman", 16, QFont::Serif);
        painter.setFont(latin);
        // The Latin word starts 5 pixels after the kanji's advance and sits one pixel higher.
        painter.drawText(QPoint(kanjiEnd + 5, baseline - 1), QStringLiteral("JAPANESE"));
    }
    // Threshold conversion makes each pixel black or white with no dither pattern.
    return canvas.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

JapanesePicture::JapanesePicture(QWidget* parent)
    : QWidget(parent), picture_(DrawJapanesePicture()) {
    shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown_.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        for (int x = 0; x < shown_.width(); ++x)
            if (qGray(row[x]) > 127) row[x] = qRgba(0, 0, 0, 0);
    }
}

void JapanesePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), shown_);
}

void JapanesePicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void JapanesePicture::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget, or with another button, cancels the click; pressed_ is cleared
    // either way.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) emit clicked();
}

}  // namespace tavelin::gui
