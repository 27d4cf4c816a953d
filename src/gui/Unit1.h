#pragma once
// The main window: every choice of a download or a clear lives in one of its controls.
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "gui/ports_dialog.h"
#include "job/download_job.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace tavelin::gui {

class FontDialog;
class GaugeBar;
class JapanesePicture;
class ModalRunner;
class RadioGroup;

class TForm1 final : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(ModalRunner& modals, QWidget* parent = nullptr);
    ~TForm1() override;

    QRadioButton* rbBig5;
    QRadioButton* rbGB;
    QRadioButton* rbJapan;
    JapanesePicture* Image2;
    QRadioButton* rbKorean;
    QComboBox* cbBig5FontSize;
    QComboBox* cbGBFontSize;
    QComboBox* cbJapanFontSize;
    QComboBox* cbKoreanFontSize;
    QPushButton* btDownload;
    QPushButton* BitBtn1;
    RadioGroup* rdPort;
    RadioGroup* rdBaudRate;
    QLabel* Label1;
    GaugeBar* Gauge;
    QComboBox* cbCountry;
    FontDialog* dlFont;
    QPushButton* btPorts;  // opens "Printer ports…"

    // The size list of a profile index, in profile order.
    QComboBox* SizeList(int profileIndex) const;

    // Where the port of an item of rdPort is written. By default where the item is assigned
    // (ports.conf), else its device name ("LPT1", "COM3", "USB"); the tests point it at files.
    using PortTargetFn = std::function<std::string(int itemIndex)>;
    void SetPortTarget(PortTargetFn target) { portTarget_ = std::move(target); }
    PortChoice CurrentPort() const;

    // True while Start or Clear runs.
    bool Busy() const { return busy_; }
    // True while a download's bytes go out: Start is then Stop.
    bool Sending() const { return sending_; }

    // What the ports dialog lists; tests offer their own.
    void SetPortSources(PortSources sources) { portSources_ = std::move(sources); }
    // The port items' tooltips and the baud group, after the assignments changed.
    void RefreshPorts();

  public slots:
    void rbBig5Click();
    void rbGBClick();
    void rbJapanClick();
    void rbKoreanClick();
    void Image2Click();
    void cbCountryChange();
    void rdPortClick();
    void btDownloadClick();
    void BitBtn1Click();
    void btPortsClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    class FrontEnd;
    class CommandScope;

    void FormCreate();
    void SetCountry(int index);
    // Runs a command with the other commands and the selections off, and shows an error that
    // escapes it as the application shows errors.
    void RunCommand(const std::function<void()>& command);
    void BeginSending();
    void EndSending();
    // "Stop sending? …"; true when the user said Yes (or had said it already).
    bool AskStop();

    ModalRunner& modals_;
    std::unique_ptr<FrontEnd> frontEnd_;
    std::array<QComboBox*, 4> sizeLists_{};
    PortTargetFn portTarget_;
    PortSources portSources_;
    bool busy_ = false;
    bool sending_ = false;
    bool closeWhenDone_ = false;
    std::atomic<bool> stopRequested_ = false;
    bool shownOnce_ = false;
};

}  // namespace tavelin::gui
