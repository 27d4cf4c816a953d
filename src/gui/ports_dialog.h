#pragma once
// "Printer ports…": what this machine has to print to, and which target each of the seven
// Port items stands for. The assignments are the ones the command line's `ports --assign`
// keeps, so both programs send the same port to the same printer.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "port/cups/cups_queues.h"
#include "port/port_assignments.h"
#include "port/port_list.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavelin::gui {

// Where the dialog learns what is here; tests offer their own.
struct PortSources {
    std::function<std::vector<PortInfo>()> ports = [] { return ListPorts(); };
    std::function<std::vector<CupsQueue>(std::string& error)> queues = ListCupsQueues;
};

class PortsDialog final : public QDialog {
    Q_OBJECT
  public:
    PortsDialog(const PortSources& sources, QWidget* parent = nullptr);

    QTreeWidget* lsFound;  // serial lines, parallel ports, USB printers, CUPS queues
    QComboBox* cbItem;     // the Port item to assign
    QLineEdit* edTarget;   // a device path or URI, typed or taken from the list
    QPushButton* btAssign;
    QPushButton* btOwnDevice;  // back to the item's own device
    QLabel* lbResult;          // what the last assignment did, or why it was refused

    // Selects the item, as the user would ("COM3").
    void SelectItem(const QString& name);
    // Selects the row of the list whose target is `target`; false when there is none.
    bool SelectTarget(const QString& target);
    void Assign();
    void UseOwnDevice();

  private:
    void Fill(const PortSources& sources);
    void RefreshItems();
    // Loads the store fresh, so nothing another program wrote meanwhile is lost.
    bool Change(const std::function<void(PortAssignments&)>& change);
};

// "COM3 → /dev/ttyUSB0 (assigned): present, you may open it", for a Port item's tooltip.
QString PortItemTip(const std::string& name, const PortAssignments& assignments);

}  // namespace tavelin::gui
