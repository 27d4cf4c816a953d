#pragma once
// The main window: every choice of a download or a clear lives in one of its controls.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "job/download_job.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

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

    // The size list of a profile index, in profile order.
    QComboBox* SizeList(int profileIndex) const;

    // Where the port of an item of rdPort is written. By default the item's device name
    // ("LPT1", "COM3", "USB"); the tests point it at files.
    using PortTargetFn = std::function<std::string(int itemIndex)>;
    void SetPortTarget(PortTargetFn target) { portTarget_ = std::move(target); }
    PortChoice CurrentPort() const;

    // True while Start or Clear runs.
    bool Busy() const { return busy_; }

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

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    class FrontEnd;
    class CommandScope;

    void FormCreate();
    void SetCountry(int index);
    // Runs a command with the other commands and the selections off, and shows an error that
    // escapes it as the application shows errors.
    void RunCommand(const std::function<void()>& command);

    ModalRunner& modals_;
    std::unique_ptr<FrontEnd> frontEnd_;
    std::array<QComboBox*, 4> sizeLists_{};
    PortTargetFn portTarget_;
    bool busy_ = false;
    bool shownOnce_ = false;
};

}  // namespace tavelin::gui
