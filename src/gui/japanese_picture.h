#pragma once
// The label of the Japanese radio button: 日本語 and JAPANESE, drawn as a two-colour picture.
#include <QImage>
#include <QWidget>

namespace tavelin::gui {

inline constexpr QSize kJapanesePictureSize{163, 25};

// Black on white, one bit a pixel: the kanji about 18 pixels high, then JAPANESE in serif
// capitals about 12 pixels high.
QImage DrawJapanesePicture();

class JapanesePicture final : public QWidget {
    Q_OBJECT
  public:
    explicit JapanesePicture(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage picture_;  // two colours
    QImage shown_;    // the same with white made transparent
    bool pressed_ = false;
};

}  // namespace tavelin::gui
