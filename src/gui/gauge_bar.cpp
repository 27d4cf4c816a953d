/*
 * Draws the progress gauge as a sunken panel with a blue bar and the centred percentage, and
 * repaints it synchronously whenever the Gauge base reports a change.
 */
#include "gui/gauge_bar.h"

#include <qdrawutil.h>
#include <QPainter>

namespace tavelin::gui {

GaugeBar::GaugeBar(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GaugeBar::Changed() {
    // Visibility is only touched when it disagrees with the Gauge's Visible.
    if (Visible() == isHidden()) setVisible(Visible());
    if (Percent() == shownPercent_) return;
    shownPercent_ = Percent();
    // repaint paints at once, unlike update; it is skipped when the percent is unchanged.
    repaint();
}

void GaugeBar::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
    const QRect inside = rect().adjusted(2, 2, -2, -2);
    painter.fillRect(inside, Qt::white);

    const int percent = Percent();
    // The width is truncated by integer division: 37 percent of a 200-pixel inside is 74 pixels.
    const QRect bar(inside.topLeft(), QSize(inside.width() * percent / 100, inside.height()));
    painter.fillRect(bar, Qt::blue);

    // The text is black on the empty part and white on the bar, as the two cross it.
    const QString text = QString::number(percent) + '%';
    painter.setFont(font());
    painter.setClipRect(inside);
    painter.setPen(Qt::black);
    painter.drawText(inside, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, text);
}

}  // namespace tavelin::gui
