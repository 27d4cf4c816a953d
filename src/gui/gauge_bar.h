#pragma once
// The progress gauge: a blue bar with the percentage written on it.
#include <QWidget>

#include "profiles/gauge.h"

namespace tavelin::gui {

class GaugeBar final : public QWidget, public tavelin::Gauge {
    Q_OBJECT
  public:
    explicit GaugeBar(QWidget* parent = nullptr);

    // Paint events seen so far; tests use it to see a repaint happen without an event loop.
    int PaintCount() const { return paintCount_; }

  protected:
    // Glyphs are drawn with no event loop running, so the bar paints itself here and now.
    void Changed() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    int shownPercent_ = 0;
    int paintCount_ = 0;
};

}  // namespace tavelin::gui
