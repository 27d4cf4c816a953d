/*
 * Builds a captioned frame of radio buttons filled column by column, with one QButtonGroup that
 * gives each button its position as its id. The group's signals keep the Tab stop on the checked
 * item and turn user clicks into the widget's own clicked() signal. Font changes on the frame are
 * copied to every item, because the style sheet keeps them from passing down.
 */
#include "gui/radio_group.h"

#include <algorithm>

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QRadioButton>

namespace tavelin::gui {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    // The caption sits on the frame line, which leaves the items room for their full height.
    setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 10, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    const int count = static_cast<int>(items.size());
    // Rows per column, rounded up, so columns must be above zero. With 7 items in 3 columns there
    // are 3 rows: item 4 lands at row 1, column 1, and the last column holds only item 6.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        auto* item = new QRadioButton(items[i], this);
        item->setFont(font());  // a style sheet stops fonts from passing down by themselves
        items_.append(item);
        group_->addButton(item, i);
        grid->addWidget(item, i % rows, i / rows);
    }
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // The button going off also reports a toggle, but it is ignored, because the pass made for
        // the button coming on already sets every button.
        if (on) KeepOnlyCheckedTabStop(items_);
    });
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit clicked(); });
    KeepOnlyCheckedTabStop(items_);
}

void RadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        for (auto* item : items_) item->setFont(font());
}

// This is -1 when no button is checked, which is also how the group starts.
int RadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
    // An index out of range, -1 included, is ignored, so nothing is ever unchecked from here.
    if (index >= 0 && index < Count()) items_[index]->setChecked(true);
}

QString RadioGroup::SelectedText() const {
    const int index = ItemIndex();
    return index >= 0 ? items_[index]->text() : QString();
}

void KeepOnlyCheckedTabStop(const QList<QRadioButton*>& buttons) {
    const bool anyChecked =
        std::any_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isChecked(); });
    for (int i = 0; i < buttons.size(); ++i) {
        // With nothing checked, the first button keeps the Tab stop, so the group can still be
        // reached from the keyboard.
        const bool stop = anyChecked ? buttons[i]->isChecked() : i == 0;
        buttons[i]->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

}  // namespace tavelin::gui
