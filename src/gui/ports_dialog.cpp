/*
 * Lists the machine's ports and CUPS queues and lets the user send each named port item to a
 * target. Each list row keeps its target in UserRole, so picking a row fills the target edit.
 * Assign and UseOwnDevice go through Change, which loads the stored assignments, edits them, saves
 * them, and shows any AssignmentError in the result label. After a successful change, RefreshItems
 * rebuilds the combo box so its labels and tips show the new targets.
 */
#include "gui/ports_dialog.h"

#include <fmt/format.h>

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "port/port_codes.h"
#include "port/target_status.h"

namespace tavelin::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// "FTDI FT232R USB UART (ftdi_sio)", "serial line (8250)".
std::string WhatItIs(const PortInfo& p) {
    // Manufacturer and product are joined with one space, and empty parts are skipped. The kind's
    // name is used only when both are empty. For example, manufacturer A, product B and driver d
    // give "A B (d)".
    std::string what;
    for (const auto& s : {p.manufacturer, p.product})
        if (!s.empty()) what += (what.empty() ? "" : " ") + s;
    if (what.empty()) {
        switch (p.kind) {
            case PortInfo::Kind::Serial:
                what = "serial line";
                break;
            case PortInfo::Kind::Parallel:
                what = "parallel port";
                break;
            case PortInfo::Kind::UsbPrinter:
                what = "USB printer";
                break;
        }
    }
    if (!p.driver.empty()) what += " (" + p.driver + ")";
    if (!p.name.empty()) what += ", " + p.name + "'s own device";
    if (p.pickedByUsb) what += ", what USB opens";
    return what;
}

}  // namespace

QString PortItemTip(const std::string& name, const PortAssignments& assignments) {
    const auto status = StatusOfItem(name, assignments);
    // status.present is optional: unset means the device can only be found by sending, so it is
    // tested before being dereferenced.
    const std::string present = !status.present   ? "present only a send can tell"
                                : *status.present ? "present"
                                                  : "not present";
    // The result has the form "NAME → TARGET (assigned): present; may open: ACCESS", and the
    // assigned mark appears only when the item has a stored assignment.
    return Q(fmt::format("{} \u2192 {}{}: {}; may open: {}", status.name, status.target,
                         status.assigned ? " (assigned)" : "", present, status.access));
}

PortsDialog::PortsDialog(const PortSources& sources, QWidget* parent) : QDialog(parent) {
    setObjectName("PortsDialog");
    setWindowTitle("Printer ports");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Printers and ports on this machine:", this));
    lsFound = new QTreeWidget(this);
    lsFound->setObjectName("lsFound");
    lsFound->setHeaderLabels({"Target", "What it is", "You may open it"});
    lsFound->setRootIsDecorated(false);
    // Columns are sized to their contents, so long device descriptions widen the view instead of
    // being cut.
    lsFound->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(lsFound);

    auto* grid = new QGridLayout;
    cbItem = new QComboBox(this);
    cbItem->setObjectName("cbItem");
    edTarget = new QLineEdit(this);
    edTarget->setObjectName("edTarget");
    edTarget->setPlaceholderText("socket://192.168.1.20:9100, file:/tmp/font.bin, /dev/ttyUSB0");
    btAssign = new QPushButton("Assign", this);
    btAssign->setObjectName("btAssign");
    btOwnDevice = new QPushButton("Use its own device", this);
    btOwnDevice->setObjectName("btOwnDevice");
    grid->addWidget(new QLabel("Port:", this), 0, 0);
    grid->addWidget(cbItem, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Goes to:", this), 1, 0);
    grid->addWidget(edTarget, 1, 1, 1, 2);
    grid->addWidget(btAssign, 2, 1);
    grid->addWidget(btOwnDevice, 2, 2);
    layout->addLayout(grid);
    lbResult = new QLabel(this);
    lbResult->setObjectName("lbResult");
    lbResult->setWordWrap(true);
    layout->addWidget(lbResult);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(buttons);

    // Fill and RefreshItems come after lbResult exists, because RefreshItems may write a load
    // error into it.
    Fill(sources);
    RefreshItems();

    connect(lsFound, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        // Rows with no stored target, such as the "no ports" row and the CUPS error row, leave the
        // edit as it is.
        if (row && !row->data(0, Qt::UserRole).toString().isEmpty())
            edTarget->setText(row->data(0, Qt::UserRole).toString());
    });
    connect(btAssign, &QPushButton::clicked, this, &PortsDialog::Assign);
    connect(btOwnDevice, &QPushButton::clicked, this, &PortsDialog::UseOwnDevice);
    // The Close button emits rejected, and it is wired to accept, so closing through the button
    // gives an Accepted result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    resize(720, 420);
}

void PortsDialog::Fill(const PortSources& sources) {
    auto add = [this](const std::string& target, const std::string& what,
                      const std::string& access) {
        // Column 0 shows the same text that UserRole stores; for queues this is "cups:NAME", which
        // is what goes into the edit.
        auto* row = new QTreeWidgetItem(lsFound, {Q(target), Q(what), Q(access)});
        row->setData(0, Qt::UserRole, Q(target));
    };
    for (const auto& p : sources.ports()) add(p.path, WhatItIs(p), AccessAdvice(p));
    std::string error;
    // queues reports a failure through error; any queues it does return are still listed.
    const auto queues = sources.queues(error);
    for (const auto& q : queues) {
        std::string what = "CUPS queue, " + q.state;
        if (!q.info.empty()) what += ": " + q.info;
        add("cups:" + q.name, what, "yes, through CUPS");
    }
    if (!error.empty()) {
        auto* row =
            new QTreeWidgetItem(lsFound, {"cups:", Q("CUPS queues: none listed, " + error)});
        // With only the enabled flag, the error row cannot be selected by the user.
        row->setFlags(Qt::ItemIsEnabled);
    }
    // The hint row appears only when no port, queue or error row was added.
    if (lsFound->topLevelItemCount() == 0)
        new QTreeWidgetItem(lsFound, {"",
                                      "No ports here: type socket://HOST:9100 below for a "
                                      "network printer"});
}

void PortsDialog::RefreshItems() {
    PortAssignments store;
    try {
        // If loading fails, the error is shown and the combo is still filled, from a
        // default-constructed store.
        store = PortAssignments::Load();
    } catch (const AssignmentError& e) {
        lbResult->setText(Q(e.what()));
    }
    // The selected index survives the rebuild; -1 from an empty combo becomes 0. This relies on
    // PortItemNames keeping its order.
    const int current = std::max(cbItem->currentIndex(), 0);
    cbItem->clear();
    for (const auto& name : PortItemNames()) {
        const auto status = StatusOfItem(name, store);
        cbItem->addItem(Q(fmt::format("{} \u2192 {}{}", name, status.target,
                                      status.assigned ? " (assigned)" : "")),
                        Q(name));
        // The tooltip repeats the label with presence and access added.
        cbItem->setItemData(cbItem->count() - 1, PortItemTip(name, store), Qt::ToolTipRole);
    }
    cbItem->setCurrentIndex(current);
}

void PortsDialog::SelectItem(const QString& name) {
    // findData matches the item name stored as item data, not the label; an unknown name leaves
    // the selection as it is.
    const int index = cbItem->findData(name);
    if (index >= 0) cbItem->setCurrentIndex(index);
}

bool PortsDialog::SelectTarget(const QString& target) {
    for (int i = 0; i < lsFound->topLevelItemCount(); ++i) {
        auto* row = lsFound->topLevelItem(i);
        // The target must match the stored one exactly; with no match the current row is left
        // unchanged and false is returned.
        if (row->data(0, Qt::UserRole).toString() != target) continue;
        lsFound->setCurrentItem(row);
        return true;
    }
    return false;
}

// Each change reloads the assignments from storage rather than editing a cached copy. An error
// from loading, from the change itself or from saving is shown in lbResult and returns false, and
// the combo box is then not refreshed.
bool PortsDialog::Change(const std::function<void(PortAssignments&)>& change) {
    try {
        auto store = PortAssignments::Load();
        change(store);
        store.Save();
    } catch (const AssignmentError& e) {
        lbResult->setText(Q(e.what()));
        return false;
    }
    RefreshItems();
    return true;
}

void PortsDialog::Assign() {
    const auto name = cbItem->currentData().toString().toStdString();
    const auto target = edTarget->text().trimmed().toStdString();
    // The pair is built as "NAME=TARGET" text for ParseAssignment, with the target trimmed; an
    // AssignmentError from parsing is reported the same way as one from saving.
    if (Change([&](PortAssignments& store) { store.Assign(ParseAssignment(name + "=" + target)); }))
        lbResult->setText(Q(fmt::format("{} now goes to {}.", name, target)));
}

void PortsDialog::UseOwnDevice() {
    const auto name = cbItem->currentData().toString().toStdString();
    // Unassign removes the item's stored target, so the item falls back to its own device, as the
    // message says.
    if (Change([&](PortAssignments& store) { store.Unassign(name); }))
        lbResult->setText(Q(fmt::format("{} goes to its own device again.", name)));
}

}  // namespace tavelin::gui
