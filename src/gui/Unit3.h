#pragma once
// The font ID question of every download: one list of the IDs 1 to 8 and an OK button.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavelin::gui {

class TfrmSelectID final : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSelectID(QWidget* owner);

    QLabel* Label1;
    QComboBox* cbFontID;
    QPushButton* BitBtn1;

    // The ID the list shows, 1 to 8. Closing the window is no cancel: this is read however it
    // was closed.
    int FontId() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormShow();
};

}  // namespace tavelin::gui
