#pragma once
// A captioned group of radio items laid out column by column, with one item index.
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace tavelin::gui {

class RadioGroup final : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;
    // Selects from code: no clicked() follows, as the user did not pick anything.
    void SetItemIndex(int index);
    QString SelectedText() const;
    int Count() const { return static_cast<int>(items_.size()); }
    QRadioButton* Item(int index) const { return items_.at(index); }

  signals:
    // The user selected an item (mouse or keyboard).
    void clicked();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QButtonGroup* group_;
    QList<QRadioButton*> items_;
};

// Of a set of exclusive radio buttons only the selected one takes the focus by Tab; the arrow
// keys move within the set.
void KeepOnlyCheckedTabStop(const QList<QRadioButton*>& buttons);

}  // namespace tavelin::gui
