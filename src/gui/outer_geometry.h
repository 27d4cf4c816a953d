#pragma once
// Windows here are specified by their outer size (frame included); Qt sizes the inside. The frame
// is only known once a window manager has framed the window, so the size is set again then.
#include <QPoint>
#include <QSize>

class QWidget;

namespace tavelin::gui {

// Makes the window's outer size `outer`, taking off the frame it has now (none before showing).
void SetOuterSize(QWidget& window, QSize outer);

// Puts the window's outer rectangle in the middle of its screen's available area.
void CentreOnScreen(QWidget& window, QSize outer);

// Runs `SetOuterSize` (and the placement) again once the event loop has framed the shown window.
void RefitAfterShow(QWidget& window, QSize outer, bool centre, QPoint topLeft = {});

}  // namespace tavelin::gui
