#include "form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "app/action_boundary.h"
#include "app/figure_placement.h"
#include "app/x11_colours.h"
#include "maps/figure_registry.h"

namespace survey {

namespace {

constexpr int entryWidening = 200; // 100 pixels of extra inner space on each side
constexpr int buttonWidthChars = 15;

QFont errorFont() {
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(20);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

void paintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Black on red; while an action runs, grey on pale red. The focused button wears a thick dark blue frame,
// the same outer size as the plain one so that nothing shifts.
QString buttonStyle(bool busy) {
    return busy ? QStringLiteral("QPushButton { color: #4d4d4d; background-color: #eab0b0; "
                                 "border: 1px solid #808080; padding: 2px; margin: 2px; } "
                                 "QPushButton:focus { border: 3px solid #808080; margin: 0px; }")
                : QStringLiteral("QPushButton { color: #000000; background-color: #ff0000; "
                                 "border: 1px solid #000000; padding: 2px; margin: 2px; } "
                                 "QPushButton:focus { border: 3px solid #00008b; margin: 0px; } "
                                 "QPushButton:disabled { color: #4d4d4d; background-color: #eab0b0; "
                                 "border: 1px solid #808080; }");
}

void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The labels' texts, in the row order of the entries they name.
constexpr std::array<const char*, 9> entryLabels{
    "Customer Name", "Surveyor Name", "Depth Range", "Latitude",      "Longitude",
    "From Email id", "Pass Code",     "To Email id", "Location Name",
};

} // namespace

QUrl placeSearchUrl(const std::string& mapBase, const QString& place) {
    QUrl url(QString::fromStdString(mapBase), QUrl::StrictMode);
    // Set as a decoded path so that '?', '#' or '%' in the place stay part of the place name.
    url.setPath(url.path() + QStringLiteral("/maps/place/") + place, QUrl::DecodedMode);
    return url;
}

FormWindow::FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), mapBase_(std::move(mapBase)),
      pause_([this](std::chrono::seconds left) { showCountdown(left); }) {
    setWindowTitle(QStringLiteral("Survey Form"));
    resize(900, 600);
    paintBackground(this, x11Colour("light green"));

    grid_ = new QGridLayout(this);
    // The window can shrink to the grid's own size and no further, so nothing is ever cut off.
    grid_->setSizeConstraint(QLayout::SetMinimumSize);
    addLabel("heading", "Input", 0, 1);
    for (int row = 1; row <= 9; ++row)
        addLabel(std::string(entryName(allEntries[row - 1])) + "Label", entryLabels[row - 1], row, 0);

    error_ = new QLabel(QStringLiteral("For any error message-see here"), this);
    error_->setObjectName(QStringLiteral("error"));
    paintBackground(error_, x11Colour("dark green"));
    paintText(error_, x11Colour("light green"));
    error_->setFont(errorFont());
    grid_->addWidget(error_, 15, 0, Qt::AlignCenter);

    addEntries();

    buttons_ = {addButton("clear", QStringLiteral("Clear       "), 10, 1),
                addButton("scan", QStringLiteral("Profile Scan"), 11, 2),
                addButton("email", QStringLiteral("Send Report "), 12, 1),
                addButton("geo", QStringLiteral("Geo-Location "), 12, 2)};
    connect(buttons_[0], &QPushButton::clicked, this, &FormWindow::clear);
    connect(buttons_[1], &QPushButton::clicked, this, [this] {
        if (positionWait_ && positionWait_->waiting()) {
            refuseScanDuringPositionWait();
            return;
        }
        runOperatorAction("Profile Scan", QStringLiteral("Profile Scan: checking the form…"), [this] {
            return actions_.scan ? actions_.scan(*this, *this, pause_) : ActionOutcome{};
        });
    });
    connect(buttons_[2], &QPushButton::clicked, this, [this] {
        runOperatorAction("Send Report", QStringLiteral("Send Report: preparing the message…"), [this] {
            return actions_.sendReport ? actions_.sendReport(*this) : ActionOutcome{};
        });
    });
    connect(buttons_[3], &QPushButton::clicked, this, [this] {
        runOperatorAction("Geo-Location", QStringLiteral("Geo-Location: opening the web map…"), [this] {
            geoPoint();
            return ActionOutcome{"Geo-Location: the web map was handed to the web browser", {}, false};
        });
    });

    if (actions_.sitePosition)
        addPositionButton();

    // A row of its own below everything above, so no cell of the form moves for it.
    status_ = new StatusLine(this);
    grid_->addWidget(status_, 16, 0, 1, 4);
    connect(status_, &QLabel::linkActivated, this, [this](const QString& link) {
        if (actions_.openUrl && !actions_.openUrl(QUrl(link)))
            status_->say("No file manager could be started for " + QUrl(link).toLocalFile(),
                         StatusLine::Look::Failure);
    });

    if (const QString waiting = withWaitingReports({}); !waiting.isEmpty())
        status_->say(waiting, StatusLine::Look::Working);

    // The grid keeps its natural size in the top-left corner, as a fixed form does.
    grid_->setRowStretch(17, 1);
    grid_->setColumnStretch(3, 1);

    gate_ = new InputGate([this](bool closed) { showBusy(closed); }, this);

    // Qt would focus the first entry when the window first shows; the form starts with no focused entry.
    setFocus(Qt::OtherFocusReason);
}

FormWindow::~FormWindow() {
    if (gate_->closed())
        QApplication::restoreOverrideCursor();
}

QLabel* FormWindow::addLabel(const std::string& objectName, const char* text, int row, int column) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::fromStdString(objectName));
    paintBackground(label, x11Colour("light green"));
    grid_->addWidget(label, row, column, Qt::AlignCenter);
    return label;
}

void FormWindow::addEntries() {
    using Handler = void (FormWindow::*)();
    constexpr std::array<Handler, 8> returnHandlers{
        &FormWindow::focusSurveyorName,     &FormWindow::focusDepthRange,    &FormWindow::focusLatitude,
        &FormWindow::focusLongitude,        &FormWindow::focusSenderAddress, &FormWindow::focusPassCode,
        &FormWindow::focusRecipientAddress, &FormWindow::focusLocationName};
    for (std::size_t i = 0; i < allEntries.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromUtf8(entryName(allEntries[i]).data()));
        field->setFixedWidth(field->sizeHint().width() + entryWidening);
        if (allEntries[i] == Entry::passCode)
            field->setEchoMode(QLineEdit::Password);
        if (i < returnHandlers.size())
            connect(field, &QLineEdit::returnPressed, this, returnHandlers[i]);
        grid_->addWidget(field, static_cast<int>(i) + 1, 1, Qt::AlignCenter);
        entries_[i] = field;
    }
}

QPushButton* FormWindow::addButton(const char* objectName, const QString& text, int row, int column) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromUtf8(objectName));
    button->setStyleSheet(buttonStyle(false));
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QLatin1Char('0')) * buttonWidthChars + 10);
    // Tab reaches the buttons, but a click leaves the keyboard focus in the entry that had it.
    button->setFocusPolicy(Qt::TabFocus);
    grid_->addWidget(button, row, column, Qt::AlignCenter);
    return button;
}

void FormWindow::addPositionButton() {
    // The cell beside Clear, which the form leaves empty; the button is as wide as the others of column 2.
    gnss_ = addButton("gnss", QStringLiteral("Use GNSS position"), 10, 2);
    gnss_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    positionWait_ = actions_.sitePosition(
        {entry(Entry::latitude), entry(Entry::longitude),
         [this](const QString& text, StatusLine::Look look) { sayPositionWait(text, look); }});
    connect(gnss_, &QPushButton::clicked, this, &FormWindow::useSitePosition);
}

void FormWindow::useSitePosition() {
    if (positionWait_->waiting())
        return;
    positionWords_ = status_->plainText(); // the wait's first words replace whatever the line shows
    positionWait_->start();
    gnss_->setEnabled(!positionWait_->waiting());
}

void FormWindow::sayPositionWait(const QString& text, StatusLine::Look look) {
    // A countdown replaces only its own last words, never what another action said meanwhile; the
    // outcome of the wait always shows.
    if (look == StatusLine::Look::Working && status_->plainText() != positionWords_)
        return;
    status_->say(text, look);
    positionWords_ = text;
    gnss_->setEnabled(!positionWait_->waiting());
}

void FormWindow::refuseScanDuringPositionWait() {
    const QString why = QStringLiteral("Profile Scan not started: the GNSS position is still awaited; press "
                                       "Profile Scan again when it has come");
    std::cerr << why.toStdString() << std::endl;
    status_->say(why, StatusLine::Look::Failure);
}

QLineEdit* FormWindow::entry(Entry which) const {
    return entries_[static_cast<std::size_t>(which)];
}

std::string FormWindow::entryText(Entry which) const {
    return entry(which)->text().toStdString();
}

void FormWindow::focusEntry(Entry which) {
    entry(which)->setFocus(Qt::OtherFocusReason);
}

void FormWindow::showError(const std::string& message) {
    error_->setText(QString::fromStdString(message));
    paintBackground(error_, x11Colour("red"));
    error_->setFont(errorFont());
}

void FormWindow::clear() {
    for (const Entry which : {Entry::customerName, Entry::surveyorName, Entry::depthRange, Entry::latitude,
                              Entry::longitude, Entry::recipientAddress, Entry::locationName})
        entry(which)->clear();
}

void FormWindow::geoPoint() {
    if (!mapBase_)
        throw std::runtime_error("links/map_base is not configured; Geo-Location has no web map to open");
    const QUrl url = placeSearchUrl(*mapBase_, entry(Entry::locationName)->text());
    if (actions_.openUrl && !actions_.openUrl(url))
        throw std::runtime_error("no web browser could be started for " + url.toString().toStdString());
}

void FormWindow::runOperatorAction(const std::string& name, const QString& firstWords,
                                   const std::function<ActionOutcome()>& action) {
    gate_->actionStarted();
    warnings_.clear();
    sayWorking(firstWords);
    QCoreApplication::processEvents();
    ActionOutcome outcome;
    const std::optional<std::string> failure = runActionReporting(
        name, [&] { outcome = action(); }, std::cerr);
    gate_->actionEnded();
    currentStep_.clear();
    QString warnings;
    for (const QString& warning : warnings_)
        warnings += QStringLiteral("\nWarning: ") + warning;
    if (failure)
        status_->say(withWaitingReports(QString::fromStdString(*failure)) + warnings,
                     StatusLine::Look::Failure);
    else
        status_->say(withWaitingReports(QString::fromStdString(outcome.text)) + warnings,
                     outcome.refused ? StatusLine::Look::Failure : StatusLine::Look::Success,
                     outcome.folder ? std::optional(QString::fromStdString(*outcome.folder)) : std::nullopt);
    if (closeRequested_ && !gate_->closed()) {
        closeRequested_ = false;
        close();
    }
}

QString FormWindow::withWaitingReports(const QString& text) const {
    const std::optional<std::string> waiting =
        actions_.waitingReports ? actions_.waitingReports() : std::nullopt;
    if (!waiting)
        return text;
    const QString note = QString::fromStdString(*waiting);
    return text.isEmpty() ? note : text + QStringLiteral(" · ") + note;
}

void FormWindow::step(const std::string& words) {
    gate_->actionResumed();
    currentStep_ = QString::fromStdString(words);
    sayWorking(currentStep_);
    // Paint the line now: the step that follows may hold the thread. Keys and clicks are dropped meanwhile.
    QCoreApplication::processEvents();
}

void FormWindow::warn(const std::string& words) {
    warnings_ << QString::fromStdString(words);
}

void FormWindow::operatorTurn(const std::string& words) {
    currentStep_ = QString::fromStdString(words);
    sayWorking(currentStep_);
    placeFigures();
    gate_->operatorTurn();
}

void FormWindow::showCountdown(std::chrono::seconds left) {
    sayWorking(QStringLiteral("%1: %2 s").arg(currentStep_).arg(left.count()));
}

void FormWindow::sayWorking(const QString& text) {
    status_->say(closeRequested_ ? text + QStringLiteral(" (the form closes when this action has ended)")
                                 : text,
                 StatusLine::Look::Working);
}

void FormWindow::showBusy(bool busy) {
    for (QPushButton* button : buttons_)
        button->setStyleSheet(buttonStyle(busy));
    if (gnss_)
        gnss_->setStyleSheet(buttonStyle(busy));
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FormWindow::placeFigures() {
    std::vector<QWidget*> waiting;
    std::vector<QSize> sizes;
    for (QWidget* figure : openFigures()) {
        if (!figure->isVisible()) {
            waiting.push_back(figure);
            sizes.push_back(figure->size());
        }
    }
    if (waiting.empty() || !screen())
        return;
    const std::vector<QPoint> corners = cascadeBeside(frameGeometry(), screen()->availableGeometry(), sizes);
    for (std::size_t i = 0; i < waiting.size(); ++i)
        waiting[i]->move(corners[i]);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (gate_->closed()) {
        event->ignore();
        if (!closeRequested_) {
            closeRequested_ = true;
            sayWorking(status_->plainText());
        }
        return;
    }
    QWidget::closeEvent(event);
    for (QWidget* figure : openFigures())
        figure->close();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (button == gnss_ || std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end())) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormWindow::focusSurveyorName() {
    focusEntry(Entry::surveyorName);
}
void FormWindow::focusDepthRange() {
    focusEntry(Entry::depthRange);
}
void FormWindow::focusLatitude() {
    focusEntry(Entry::latitude);
}
void FormWindow::focusLongitude() {
    focusEntry(Entry::longitude);
}
void FormWindow::focusSenderAddress() {
    focusEntry(Entry::senderAddress);
}
void FormWindow::focusPassCode() {
    focusEntry(Entry::passCode);
}
void FormWindow::focusRecipientAddress() {
    focusEntry(Entry::recipientAddress);
}
void FormWindow::focusLocationName() {
    focusEntry(Entry::locationName);
}

} // namespace survey
