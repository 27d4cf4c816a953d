/*
 * Sizes and places windows by their outer rectangle. The frame is measured from the window as it
 * is now, so the work is repeated once the event loop has run after showing.
 */
#include "gui/outer_geometry.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tavelin::gui {

void SetOuterSize(QWidget& window, QSize outer) {
    // Before the window is framed this difference is zero, so the inside is given the whole outer
    // size.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.resize(outer - frame);
}

void CentreOnScreen(QWidget& window, QSize outer) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // Integer halving; a window larger than the area gets an offset that makes it overhang both
    // edges equally.
    window.move(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

void RefitAfterShow(QWidget& window, QSize outer, bool centre, QPoint topLeft) {
    QPointer<QWidget> guard(&window);
    // A zero-delay timer runs after the events already queued; the context object also drops the
    // call if the window is destroyed.
    QTimer::singleShot(0, &window, [guard, outer, centre, topLeft] {
        if (!guard) return;
        SetOuterSize(*guard, outer);
        if (centre)
            CentreOnScreen(*guard, outer);
        else
            guard->move(topLeft);
    });
}

}  // namespace tavelin::gui
