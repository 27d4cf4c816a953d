/*
 * Builds the main window and runs its two commands, Start (download) and Clear. The hidden
 * cbCountry holds the chosen profile index: the radios and Image2 set it through SetCountry, and
 * cbCountryChange then shows that profile's size list and passes its default face to dlFont. Start
 * and Clear go through RunCommand, where a CommandScope disables the controls and every escaping
 * exception is caught and shown. The download job reports back through FrontEnd: status text,
 * gauge, questions, the stop flag and event pumping. The status kStatusSending turns Start into
 * Stop, and the scope's end turns it back. A close during a command is refused, or deferred until
 * a requested stop ends the send.
 */
#include "gui/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "font/font_catalog.h"
#include "gui/Unit3.h"
#include "gui/font_dialog.h"
#include "gui/gauge_bar.h"
#include "gui/japanese_picture.h"
#include "gui/modal_runner.h"
#include "gui/outer_geometry.h"
#include "gui/password_prompt.h"
#include "gui/radio_group.h"
#include "port/port_assignments.h"
#include "port/port_codes.h"
#include "port/target_status.h"
#include "profiles/charset_profiles.h"
#include "profiles/image_layout.h"
#include "profiles/version.h"

namespace tavelin::gui {

namespace {

// One outer size for resize, CentreOnScreen and RefitAfterShow, so the first fit and the later
// refit agree.
constexpr QSize kOuterSize{481, 417};
// Where each profile's radio button sits, by profile index.
constexpr std::array<QRect, 4> kRadioGeometry = {QRect(80, 8, 233, 17), QRect(80, 32, 225, 17),
                                                 QRect(80, 56, 17, 17), QRect(80, 80, 233, 17)};
// All four size lists share one place; cbCountryChange hides all of them and shows only the chosen
// profile's list.
constexpr QRect kSizeListGeometry(80, 104, 257, 26);
// Row 1 of every size list, selected by FormCreate at start.
constexpr int kSizeItem24 = 1;

// Gives one caption per PortTable entry, in table order; these become the items of rdPort.
QStringList PortCaptions() {
    QStringList captions;
    for (const auto& entry : PortTable) captions.append(QString::fromUtf8(entry.Caption));
    return captions;
}

// Maps an rdPort item through its port code to a table entry; an index with no entry falls back to
// the name "USB".
std::string ItemName(int itemIndex) {
    const PortEntry* entry = PortEntryOf(PortCodeOf(itemIndex));
    return entry ? std::string(PortItemNameOf(*entry)) : "USB";
}

// Read at every command, so an assignment made meanwhile (here or by tavelin-cli) counts.
std::string DefaultPortTarget(int itemIndex) {
    // Runs inside the command through CurrentPort, so an exception from loading the assignments
    // leaves through the command and RunCommand reports it.
    return PortAssignments::Load().Resolve(ItemName(itemIndex));
}

// Each captioned radio button is as tall as its text, within the 24-pixel pitch of the rows: 17
// pixels cut off the descenders ("g" of "(Big5)").
int CaptionedRadioHeight(const QRadioButton& radio) {
    // For example, a size hint of 20 gives 20, a hint of 14 gives 17 and a hint of 30 gives 22.
    return std::clamp(radio.sizeHint().height(), 17, 22);
}

}  // namespace

// What the download job and the clear command see of the window.
class TForm1::FrontEnd final : public JobFrontEnd {
  public:
    // The password prompt is parented to the form. The timer starts here, so a PumpMessages call
    // in the first 10 ms does nothing.
    explicit FrontEnd(TForm1& form) : form_(form), password_(&form) { sincePump_.start(); }

    // Runs modally through the shared ModalRunner. The ID is read however the dialog closed,
    // because it has no cancel.
    int AskFontId() override {
        TfrmSelectID dialog(&form_);
        form_.modals_.Exec(dialog);
        return dialog.FontId();
    }

    // Restricts the font dialog to the job's cell size. An Execute that returns false becomes
    // nullopt.
    std::optional<ChosenFont> ChooseFont(const CharsetProfile& profile, int cellSize) override {
        form_.dlFont->LimitToSize(cellSize);
        if (!form_.dlFont->Execute(profile)) return std::nullopt;
        return form_.dlFont->Chosen();
    }

    void ShowError(const std::string& text) override {
        form_.modals_.Message(&form_, {QString::fromStdString(text), "Error", QMessageBox::Critical,
                                       QMessageBox::Ok, QMessageBox::Ok});
    }

    // Only the exact text kStatusSending switches the window into sending mode; any other status
    // just replaces the label.
    void SetStatus(const std::string& text) override {
        form_.Label1->setText(QString::fromStdString(text));
        if (text == kStatusSending) form_.BeginSending();
    }

    // Read by the job between writes; stopRequested_ is atomic, and only AskStop sets it.
    bool StopRequested() override { return form_.stopRequested_; }

    CredentialsPrompt* Credentials() override { return &password_; }

    // repaint rather than update: the job runs inside the click handler, so drawing is forced now
    // and not left until control returns to the event loop.
    void RepaintNow() override {
        form_.Gauge->repaint();
        form_.repaint();
    }

    tavelin::Gauge& ProgressGauge() override { return *form_.Gauge; }

    void ShowFinish() override {
        form_.modals_.Message(&form_, {"Finish", kApplicationTitle, QMessageBox::NoIcon,
                                       QMessageBox::Ok, QMessageBox::Ok});
    }

    // A face lacking 1 % or more of the set: asked, with No the default.
    bool ConfirmMissing(const CharsetProfile& profile, const ChosenFont& font,
                        const Coverage& coverage) override {
        // For example, 150 missing of 13,060 shows "(1.1 %)" with locale digit grouping. No is the
        // default button, and only an explicit Yes returns true.
        const QString text =
            QString(
                "%1 lacks %L2 of the %L3 characters of %4 (%5 %), among them:\n%6\n\nThey "
                "would print as blanks. Send this font anyway?")
                .arg(QString::fromStdString(font.face))
                .arg(coverage.Missing())
                .arg(coverage.characters)
                .arg(QString::fromUtf8(profile.Name))
                .arg(100.0 * coverage.Missing() / coverage.characters, 0, 'f', 1)
                .arg(QString::fromStdString(FirstCodes(coverage.missing, 8)));
        return form_.modals_.Message(&form_, {text, "Missing characters", QMessageBox::Warning,
                                              QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::No}) == QMessageBox::Yes;
    }

    // The port polls far more often than a window needs its events.
    void PumpMessages() override {
        // If the port polls every millisecond, events are still processed at most about once per
        // 10 ms. The timer restarts after processEvents, so time spent inside it does not count
        // toward the next interval.
        if (sincePump_.elapsed() < 10) return;
        QApplication::processEvents();
        sincePump_.restart();
    }

  private:
    TForm1& form_;
    WindowPasswordPrompt password_;
    QElapsedTimer sincePump_;
};

// The commands and the selections they read are off while a command runs, and come back on
// however it ends.
class TForm1::CommandScope {
  public:
    // The focus widget is kept in a QPointer, so a widget deleted meanwhile reads as null. Only
    // controls that are enabled now get disabled and recorded, so the destructor re-enables
    // exactly these and leaves controls disabled elsewhere as they were.
    explicit CommandScope(TForm1& form) : form_(form), focus_(form.focusWidget()) {
        form_.busy_ = true;
        QWidget* const controls[] = {
            form.rbBig5,           form.rbGB,           form.rbJapan,      form.Image2,
            form.rbKorean,         form.cbBig5FontSize, form.cbGBFontSize, form.cbJapanFontSize,
            form.cbKoreanFontSize, form.btDownload,     form.BitBtn1,      form.rdPort,
            form.rdBaudRate,       form.btPorts};
        for (QWidget* w : controls) {
            if (!w->isEnabled()) continue;
            w->setEnabled(false);
            disabled_.push_back(w);
        }
    }
    // EndSending runs first and restores the "Start" text. busy_ is cleared last, so handlers that
    // arrive during the restore still see a running command.
    ~CommandScope() {
        form_.EndSending();
        for (QWidget* w : disabled_) w->setEnabled(true);
        if (focus_) focus_->setFocus();
        form_.busy_ = false;
    }
    // Not copyable: a copy's destructor would run the restore a second time.
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    TForm1& form_;
    QPointer<QWidget> focus_;
    std::vector<QWidget*> disabled_;
};

// portTarget_ starts as DefaultPortTarget, and SetPortTarget can replace it. frontEnd_ is built in
// the initializer list because FrontEnd only stores a reference to the form.
TForm1::TForm1(ModalRunner& modals, QWidget* parent)
    : QWidget(parent),
      modals_(modals),
      frontEnd_(std::make_unique<FrontEnd>(*this)),
      portTarget_(DefaultPortTarget) {
    setObjectName("Form1");
    // The title is the application title, then "V" and the version, then a trailing space.
    setWindowTitle(QString("%1 V%2 ").arg(kApplicationTitle, tavelin::kVersion));
    QFont arial("Arial");
    arial.setPixelSize(16);
    setFont(arial);

    // Created first so the focus chain starts with it; hidden, it never takes the focus.
    cbCountry = new QComboBox(this);
    cbCountry->setObjectName("cbCountry");
    // The combo's item index is what SetCountry, cbCountryChange and btDownloadClick treat as the
    // profile index.
    for (const auto& profile : Profiles) cbCountry->addItem(QString::fromUtf8(profile.Name));
    cbCountry->hide();

    std::array<QRadioButton*, 4> radios{};
    for (const auto& profile : Profiles) {
        auto* radio = new QRadioButton(QString::fromUtf8(profile.RadioCaption), this);
        radio->setObjectName(QString::fromUtf8(profile.RadioName));
        // Radios and lists are stored by profile.Index. A wide rectangle takes the caption's
        // height. The 17×17 one (index 2) keeps its square, and Image2 sits beside it in place of
        // a caption.
        QRect place = kRadioGeometry[static_cast<std::size_t>(profile.Index)];
        if (place.width() > place.height()) place.setHeight(CaptionedRadioHeight(*radio));
        radio->setGeometry(place);
        radios[static_cast<std::size_t>(profile.Index)] = radio;

        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromUtf8(profile.SizeListName));
        // One item per kCellSizes entry, written by SizeListText; btDownloadClick reads the chosen
        // text back through CellSizeOf.
        for (int cell : kCellSizes)
            list->addItem(QString::fromStdString(SizeListText(profile, cell)));
        list->setGeometry(kSizeListGeometry);
        sizeLists_[static_cast<std::size_t>(profile.Index)] = list;
    }
    rbBig5 = radios[0];
    rbGB = radios[1];
    rbJapan = radios[2];
    rbKorean = radios[3];
    // Checked before the toggled connections exist, so no handler runs for the start selection.
    rbBig5->setChecked(true);
    cbBig5FontSize = sizeLists_[0];
    cbGBFontSize = sizeLists_[1];
    cbJapanFontSize = sizeLists_[2];
    cbKoreanFontSize = sizeLists_[3];
    // cbGBFontSize is hidden by FormCreate, so only the Big5 list shows at start.
    cbJapanFontSize->hide();
    cbKoreanFontSize->hide();

    Image2 = new JapanesePicture(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(96, 52, 209, 33);

    btDownload = new QPushButton("Start", this);
    btDownload->setObjectName("btDownload");
    btDownload->setGeometry(80, 136, 257, 41);

    BitBtn1 = new QPushButton("Clear", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(344, 152, 75, 25);

    // A two-column group with item 0 selected; its items are the PortCaptions.
    rdPort = new RadioGroup("Port", PortCaptions(), 2, this);
    rdPort->setObjectName("rdPort");
    rdPort->setGeometry(8, 184, 289, 97);
    rdPort->SetItemIndex(0);

    // Item 3 is "115200". The group is hidden until rdPortClick finds a serial line, but
    // CurrentPort reads its selection either way.
    rdBaudRate = new RadioGroup("Baud Rate", {"9600", "19200", "38400", "115200"}, 1, this);
    rdBaudRate->setObjectName("rdBaudRate");
    rdBaudRate->setGeometry(304, 192, 153, 89);
    rdBaudRate->SetItemIndex(3);
    rdBaudRate->hide();

    Gauge = new GaugeBar(this);
    Gauge->setObjectName("Gauge");
    Gauge->setGeometry(8, 288, 449, 44);

    // Below the gauge, the full width of the window: nothing covers it.
    Label1 = new QLabel("  ", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(32, 344, 425, 22);

    // Shares modals_, so its modal windows run the same way as the form's own.
    dlFont = new FontDialog(modals_, this);

    // Beside Start and above Clear, where no other control sits.
    btPorts = new QPushButton("Printer ports\u2026", this);
    btPorts->setObjectName("btPorts");
    btPorts->setGeometry(344, 112, 113, 28);
    // A right-click on the port group opens the same ports dialog as btPorts.
    rdPort->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdPort, &QWidget::customContextMenuRequested, this, &TForm1::btPortsClick);
    connect(btPorts, &QPushButton::clicked, this, &TForm1::btPortsClick);

    // Tab order: the shown size list, Start, the other size lists, the groups, Clear, the radios.
    QWidget* const order[] = {cbCountry,
                              cbBig5FontSize,
                              btDownload,
                              cbGBFontSize,
                              cbJapanFontSize,
                              cbKoreanFontSize,
                              rdPort->Item(0),
                              rdPort->Item(1),
                              rdPort->Item(2),
                              rdPort->Item(3),
                              rdPort->Item(4),
                              rdPort->Item(5),
                              rdPort->Item(6),
                              rdBaudRate->Item(0),
                              rdBaudRate->Item(1),
                              rdBaudRate->Item(2),
                              rdBaudRate->Item(3),
                              BitBtn1,
                              rbBig5,
                              rbGB,
                              rbJapan,
                              rbKorean,
                              btPorts};
    // Chains each widget to the next. The hidden cbCountry heads the chain and is skipped when
    // tabbing.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    const QList<QRadioButton*> radioList(radios.begin(), radios.end());
    // Called again on every toggle below, so the tab stop follows the checked radio.
    KeepOnlyCheckedTabStop(radioList);

    // Runs before any connection. setCurrentIndex never emits activated, so cbCountryChange does
    // not run at start and dlFont gets no face until a profile is picked.
    FormCreate();

    // Connected after the start state is in place: only the user's picks run the handlers.
    connect(rbBig5, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbBig5Click();
    });
    connect(rbGB, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbGBClick();
    });
    connect(rbJapan, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbJapanClick();
    });
    connect(rbKorean, &QRadioButton::toggled, this, [this](bool on) {
        if (on) rbKoreanClick();
    });
    // A second toggled handler per radio; only the radio turning on acts.
    for (auto* radio : radios)
        connect(radio, &QRadioButton::toggled, this, [radioList](bool on) {
            if (on) KeepOnlyCheckedTabStop(radioList);
        });
    connect(Image2, &JapanesePicture::clicked, this, &TForm1::Image2Click);
    // activated fires only for a user's choice in the combo, which is why SetCountry calls
    // cbCountryChange itself.
    connect(cbCountry, &QComboBox::activated, this, &TForm1::cbCountryChange);
    connect(rdPort, &RadioGroup::clicked, this, &TForm1::rdPortClick);
    connect(btDownload, &QPushButton::clicked, this, &TForm1::btDownloadClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    // Sets the port tooltips and baud visibility from the stored assignments before the window is
    // first shown.
    RefreshPorts();
    resize(kOuterSize);
    CentreOnScreen(*this, kOuterSize);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    cbGBFontSize->hide();
    // Every list, shown or not, starts at row 1.
    for (auto* list : sizeLists_) list->setCurrentIndex(kSizeItem24);
    cbCountry->setCurrentIndex(0);
}

QComboBox* TForm1::SizeList(int profileIndex) const {
    // at() throws std::out_of_range for an index outside 0 to 3.
    return sizeLists_.at(static_cast<std::size_t>(profileIndex));
}

PortChoice TForm1::CurrentPort() const {
    PortChoice port;
    // The target is looked up again on every call. The baud is the selected caption as a number,
    // and text that is not a number gives 0.
    port.target = portTarget_(rdPort->ItemIndex());
    port.baud = rdBaudRate->SelectedText().toInt();
    return port;
}

// Calls cbCountryChange directly because setCurrentIndex does not emit activated.
void TForm1::SetCountry(int index) {
    cbCountry->setCurrentIndex(index);
    cbCountryChange();
}

void TForm1::rbBig5Click() {
    SetCountry(0);
}
void TForm1::rbGBClick() {
    SetCountry(1);
}
void TForm1::rbJapanClick() {
    SetCountry(2);
}
void TForm1::rbKoreanClick() {
    SetCountry(3);
}

void TForm1::Image2Click() {
    // If rbJapan was already checked, toggled does not fire, and only the next line shows the
    // Japanese list.
    rbJapan->setChecked(true);  // runs rbJapanClick when it was not selected yet
    SetCountry(2);
}

void TForm1::cbCountryChange() {
    // All lists are hidden first, so an index out of range (for example -1) leaves none shown.
    for (auto* list : sizeLists_) list->hide();
    const int index = cbCountry->currentIndex();
    if (index < 0 || index >= static_cast<int>(Profiles.size())) return;
    const QString face =
        QString::fromStdString(DefaultFaceText(Profiles[static_cast<std::size_t>(index)]));
    // A profile with no default face leaves the dialog's face unchanged.
    if (!face.isEmpty()) dlFont->SetFace(face);
    SizeList(index)->show();
}

void TForm1::rdPortClick() {
    // A serial line takes the baud rate, whether an item's own COM port or where it is assigned.
    PortAssignments store;
    // If loading fails, the default-constructed store is used, so baud visibility then depends on
    // the item alone.
    try {
        store = PortAssignments::Load();
    } catch (const AssignmentError&) {
        // The error shows when a command reads the file.
    }
    const auto status = StatusOfItem(ItemName(rdPort->ItemIndex()), store);
    rdBaudRate->setVisible(status.serial);
}

void TForm1::RefreshPorts() {
    PortAssignments store;
    try {
        store = PortAssignments::Load();
    } catch (const AssignmentError& e) {
        // On a failed load, every item shows the error as its tooltip and baud visibility is left
        // unchanged.
        for (int i = 0; i < rdPort->Count(); ++i)
            rdPort->Item(i)->setToolTip(QString::fromUtf8(e.what()));
        return;
    }
    for (int i = 0; i < rdPort->Count(); ++i)
        rdPort->Item(i)->setToolTip(PortItemTip(ItemName(i), store));
    // rdPortClick loads the assignments again to set baud visibility.
    rdPortClick();
}

void TForm1::btPortsClick() {
    // The ports dialog must not open while a command holds the port.
    if (busy_) return;
    PortsDialog dialog(portSources_, this);
    modals_.Exec(dialog);
    RefreshPorts();
}

void TForm1::btDownloadClick() {
    // During a send, this button reads "Stop". The click reaches here through PumpMessages inside
    // the running job, and it asks to stop instead of starting a command.
    if (sending_) {
        AskStop();
        return;
    }
    RunCommand([this] {
        const int index = cbCountry->currentIndex();
        // The size list's text is the window's own; the job takes the cell size it names.
        const int cellSize = CellSizeOf(SizeList(index)->currentText().toStdString());
        RunDownloadJob(*frontEnd_, index, cellSize, CurrentPort());
    });
}

void TForm1::BitBtn1Click() {
    // Asks first, with Yes the default. Answering No returns from the lambda, and the scope still
    // restores the controls.
    RunCommand([this] {
        const auto answer =
            modals_.Message(this, {"Clear All?", "Clear", QMessageBox::NoIcon,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes});
        if (answer != QMessageBox::Yes) return;
        RunClearCommand(CurrentPort(), frontEnd_.get());
    });
}

void TForm1::RunCommand(const std::function<void()>& command) {
    // Guards against re-entry: PumpMessages can deliver another Start or Clear click while a
    // command runs.
    if (busy_) return;
    QString failure;
    QString stopped;
    {
        // The scope ends before any message is shown, so controls, focus and busy_ are already
        // restored when the error or stop box appears. The SendStopped handler comes first,
        // because the first matching catch wins.
        CommandScope scope(*this);
        try {
            command();
        } catch (const SendStopped& e) {
            stopped = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            // An exception with an empty what() still yields a visible message.
            if (failure.isEmpty()) failure = "The command failed.";
        }
    }
    if (!stopped.isEmpty()) {
        // A stopped send sets the label to kStatusDone before the warning box shows.
        Label1->setText(QString::fromUtf8(kStatusDone.data(), kStatusDone.size()));
        modals_.Message(
            this, {stopped, "Stopped", QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
    }
    if (!failure.isEmpty()) ShowExceptionBox(modals_, this, failure);
    // Set by closeEvent when a stop was requested. Closing happens here, after busy_ is false, so
    // closeEvent accepts this time.
    if (closeWhenDone_) {
        closeWhenDone_ = false;
        close();
    }
}

// Re-enables the button the scope has just disabled, now as "Stop". Focus moves to it so the
// running send can be stopped from the keyboard.
void TForm1::BeginSending() {
    sending_ = true;
    stopRequested_ = false;
    btDownload->setText("Stop");
    btDownload->setEnabled(true);
    btDownload->setFocus();
}

void TForm1::EndSending() {
    // Runs at the end of every command, Clear included, so it acts only if a send began.
    if (!sending_) return;
    sending_ = false;
    stopRequested_ = false;
    btDownload->setText("Start");
}

bool TForm1::AskStop() {
    // A stop already requested returns true without asking again.
    if (stopRequested_) return true;
    const auto answer = modals_.Message(
        this, {"Stop sending? The printer keeps an incomplete font until it is cleared or sent "
               "again.",
               "Stop", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    // The send may have ended while the question was up.
    if (answer == QMessageBox::Yes && sending_) stopRequested_ = true;
    // Returns true only if a stop is still pending; No, or a send that ended meanwhile, gives
    // false.
    return stopRequested_;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape means stop only during a send; otherwise it goes to the base handler.
    if (event->key() == Qt::Key_Escape && sending_) {
        AskStop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // RefitAfterShow runs only on the first show, so later shows keep the window where the user
    // left it.
    if (shownOnce_) return;
    shownOnce_ = true;
    RefitAfterShow(*this, kOuterSize, true);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A command holds the port open and waits in its own loop; it ends first. A send can be
    // stopped, and the window then closes once the port is.
    if (sending_ && AskStop()) closeWhenDone_ = true;
    // A running command blocks the close. After a requested stop, RunCommand closes the window
    // once the command has ended.
    if (busy_)
        event->ignore();
    else
        event->accept();
}

}  // namespace tavelin::gui
