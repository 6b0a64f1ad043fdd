#include "form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "app/about_box.h"
#include "app/action_boundary.h"
#include "app/figure_placement.h"
#include "app/refused_entry_mark.h"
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

// A child widget lets its parent show through unless autoFillBackground is on, so the palette
// colour alone would not appear.
void paintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Black on red; while an action runs, grey on pale red. The focused button wears a thick dark blue frame,
// the same outer size as the plain one so that nothing shifts.
QString buttonStyle(bool busy) {
    // On each side the plain button has 1 px border, 2 px padding and 2 px margin, 5 px in all;
    // the focused one has 3 + 2 + 0, also 5. Change these numbers together, or the button's
    // contents shift when the focus moves.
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
    // StrictMode makes a malformed base an invalid URL instead of letting Qt repair it. A path in
    // the base is kept: with base path "/x" and place "Bay #3" the decoded path becomes
    // "/x/maps/place/Bay #3", and the '#' does not start a fragment.
    QUrl url(QString::fromStdString(mapBase), QUrl::StrictMode);
    // Set as a decoded path so that '?', '#' or '%' in the place stay part of the place name.
    url.setPath(url.path() + QStringLiteral("/maps/place/") + place, QUrl::DecodedMode);
    return url;
}

FormWindow::FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), mapBase_(std::move(mapBase)),
      jobs_(std::make_unique<JobController>(jobEvents())) {
    setWindowTitle(QStringLiteral("Survey Form"));
    paintBackground(this, x11Colour("light green"));

    // The grid never shrinks below its own size; where the screen is smaller than that, the window
    // scrolls instead of running off the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Made inside the window, not as a window of its own that the scroll area adopts later: adopted, its
    // widgets would join the window's Tab order after the status row's, and the first Tab would land on
    // About, which takes the keys typed for an entry.
    form_ = new QWidget(scroll->viewport());
    form_->setObjectName(QStringLiteral("form"));
    paintBackground(form_, x11Colour("light green"));
    grid_ = new QGridLayout(form_);
    addLabel("heading", "Input", 0, 1);
    for (int row = 1; row <= 9; ++row)
        addLabel(std::string(entryName(allEntries[row - 1])) + "Label", entryLabels[row - 1], row, 0);

    error_ = new QLabel(QStringLiteral("For any error message-see here"), form_);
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
    connect(buttons_[1], &QPushButton::clicked, this, &FormWindow::startScan);
    connect(buttons_[2], &QPushButton::clicked, this, &FormWindow::startSendReport);
    connect(buttons_[3], &QPushButton::clicked, this, [this] {
        runOnTheSpot("Geo-Location", [this] {
            geoPoint();
            return ActionOutcome{"Geo-Location: the web map was handed to the web browser", {}, false, {}};
        });
    });

    if (actions_.sitePosition)
        addPositionButton();

    addStatusRow();
    showPlaceholders();

    if (const QString waiting = withWaitingReports({}); !waiting.isEmpty())
        status_->say(waiting, StatusLine::Look::Working);

    // The grid keeps its natural size, as a fixed form does, centred across a wider window and at its top,
    // so that a status line growing below it moves none of its cells.
    grid_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    scroll->setWidget(form_);
    // In a window smaller than the form, the entry or button in keyboard focus scrolls into view, whole:
    // ensureWidgetVisible would only bring an entry's text cursor into view, and at twice the scale the
    // entry would stay cut at the window's edge. Its right edge first, then its left, so that of a widget
    // wider than the window the start shows.
    connect(qApp, &QApplication::focusChanged, this, [this, scroll](QWidget*, QWidget* now) {
        if (!now || !form_->isAncestorOf(now))
            return;
        const QRect shown(now->mapTo(form_, QPoint(0, 0)), now->size());
        constexpr int margin = 20;
        const int yMargin = shown.height() / 2 + margin;
        scroll->ensureVisible(shown.right(), shown.center().y(), margin, yMargin);
        scroll->ensureVisible(shown.left(), shown.center().y(), margin, yMargin);
    });
    recallEntries();
    fitScreen();

    auto* guide = new QShortcut(QKeySequence(Qt::Key_F1), this);
    guide->setContext(Qt::WindowShortcut);
    connect(guide, &QShortcut::activated, this, &FormWindow::openUserGuide);

    // Qt would focus the first entry when the window first shows; the form starts with no focused entry.
    setFocus(Qt::OtherFocusReason);
}

void FormWindow::fitScreen() {
    // 900x600, or what the grid and the status row need when the fonts ask for more, but never more than
    // the screen holds with room for a window manager's frame: beyond that the form scrolls.
    constexpr QSize frameRoom(16, 48);
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("formScroll"));
    const QSize scrollBars(scroll->verticalScrollBar()->sizeHint().width(),
                           scroll->horizontalScrollBar()->sizeHint().height());
    const QSize content = form_->minimumSizeHint() + QSize(0, statusRow_->minimumSize().height());
    QSize wanted = QSize(900, 600).expandedTo(content);
    if (const QScreen* shown = screen()) {
        const QSize room = shown->availableGeometry().size() - frameRoom;
        if (wanted.width() > room.width() || wanted.height() > room.height())
            wanted = (wanted + scrollBars).boundedTo(room);
    }
    setMinimumSize(QSize(240, 160).boundedTo(wanted));
    resize(wanted);
}

// Pass Code is skipped even if the map holds a text for it, so it starts empty whatever was
// stored.
void FormWindow::recallEntries() {
    for (const auto& [which, text] : actions_.recalled)
        if (which != Entry::passCode)
            entry(which)->setText(QString::fromStdString(text));
}

// Reads the four entries as they are now, which is why clear can call it to overwrite the stored
// texts with empty ones. Pass Code must stay out of the list, since whatever is listed is handed
// over for storage. When closing is true a failure goes to the error stream alone, as the window
// is about to disappear.
void FormWindow::rememberEntries(bool closing) {
    if (!actions_.remember)
        return;
    std::map<Entry, std::string> texts;
    for (const Entry which :
         {Entry::surveyorName, Entry::senderAddress, Entry::recipientAddress, Entry::locationName})
        texts[which] = entryText(which);
    // A failure to keep the texts is reported and goes no further, so it does not stop an action
    // from starting or the form from closing.
    try {
        actions_.remember(texts);
    } catch (const std::exception& error) {
        const std::string why =
            std::string("The entries could not be kept for the next run: ") + error.what();
        std::cerr << why << std::endl;
        if (!closing)
            status_->say(QString::fromStdString(why), StatusLine::Look::Failure);
    }
}

void FormWindow::showAbout() {
    if (actions_.about)
        openAboutBox(this, actions_.about());
}

void FormWindow::openUserGuide() {
    const std::optional<std::string> guide = actions_.userGuide ? actions_.userGuide() : std::nullopt;
    if (!guide) {
        status_->say(
            QStringLiteral("The user guide is not installed with this copy of Survey Form: it belongs in "
                           "share/survey-form/user-guide.md beside the program's folder, or beside the "
                           "program"),
            StatusLine::Look::Failure);
        return;
    }
    openAddress(QUrl::fromLocalFile(QString::fromStdString(*guide)),
                QStringLiteral("Nothing opened the user guide, as no program on this desktop opens it"),
                QString::fromStdString(*guide));
}

void FormWindow::addAboutButton(QLayout& row) {
    auto* about = new QPushButton(QStringLiteral("About"), this);
    about->setObjectName(QStringLiteral("about"));
    about->setAccessibleName(QStringLiteral("About"));
    about->setToolTip(QStringLiteral("Version, licence and the files in use; F1 opens the user guide"));
    about->setFlat(true);
    about->setFocusPolicy(Qt::TabFocus);
    row.addWidget(about);
    row.setAlignment(about, Qt::AlignTop);
    connect(about, &QPushButton::clicked, this, &FormWindow::showAbout);
}

FormWindow::~FormWindow() {
    // Jobs end before the widgets they report to: each is cancelled and its thread joined.
    jobs_.reset();
}

void FormWindow::addStatusRow() {
    // A row of the window below the scrolling form, so no cell of the form moves for it and it is never
    // scrolled out of view or cut: it wraps to the window's width. Cancel keeps its place while hidden, so
    // the line never changes width.
    auto* row = new QHBoxLayout;
    const QMargins gridMargins = grid_->contentsMargins();
    row->setContentsMargins(gridMargins.left(), 0, gridMargins.right(), gridMargins.bottom());
    statusRow_ = row;
    status_ = new StatusLine(this);
    row->addWidget(status_, 1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    cancel_->setStyleSheet(buttonStyle(false));
    cancel_->setToolTip(QStringLiteral("Stop the running action (Esc)"));
    cancel_->setFocusPolicy(Qt::TabFocus);
    QSizePolicy keepPlace = cancel_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    cancel_->setSizePolicy(keepPlace);
    cancel_->hide();
    row->addWidget(cancel_, 0, Qt::AlignTop);
    if (actions_.about)
        addAboutButton(*row);
    static_cast<QBoxLayout*>(layout())->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &FormWindow::cancelAction);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FormWindow::cancelAction);
    connect(status_, &StatusLine::linkActivated, this, [this](const QString& link) {
        openAddress(QUrl(link),
                    QStringLiteral("Nothing opened %1, as no program on this desktop opens it")
                        .arg(QUrl(link).toLocalFile()),
                    QUrl(link).toLocalFile());
    });
}

QLabel* FormWindow::addLabel(const std::string& objectName, const char* text, int row, int column) {
    auto* label = new QLabel(QString::fromUtf8(text), form_);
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
        auto* field = new QLineEdit(form_);
        field->setObjectName(QString::fromUtf8(entryName(allEntries[i]).data()));
        field->setAccessibleName(QString::fromUtf8(entryLabels[i]));
        field->setFixedWidth(field->sizeHint().width() + entryWidening);
        if (allEntries[i] == Entry::passCode)
            field->setEchoMode(QLineEdit::Password);
        if (i < returnHandlers.size())
            connect(field, &QLineEdit::returnPressed, this, returnHandlers[i]);
        connect(field, &QLineEdit::textChanged, this, [this, field] { showFallback(field); });
        grid_->addWidget(field, static_cast<int>(i) + 1, 1, Qt::AlignCenter);
        entries_[i] = field;
    }
}

QPushButton* FormWindow::addButton(const char* objectName, const QString& text, int row, int column) {
    auto* button = new QPushButton(text, form_);
    button->setObjectName(QString::fromUtf8(objectName));
    // The caption's padding spaces are removed, so a screen reader is given "Clear" rather than
    // "Clear" and seven spaces.
    button->setAccessibleName(text.trimmed());
    button->setStyleSheet(buttonStyle(false));
    // Based on the width of '0' in the button's font: at 8 pixels a digit the button is 15 * 8 +
    // 10 = 130 pixels wide, whatever its caption.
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
    gnss_->setToolTip(QStringLiteral("Fill Latitude and Longitude from the GNSS receiver (Ctrl+G)"));
    // The callback uses status_ and positionWait_, neither of which is set yet, so the factory
    // must not report anything while it is making the wait.
    positionWait_ = actions_.sitePosition(
        {entry(Entry::latitude), entry(Entry::longitude),
         [this](const QString& text, StatusLine::Look look) { sayPositionWait(text, look); }});
    connect(gnss_, &QPushButton::clicked, this, &FormWindow::useSitePosition);
}

void FormWindow::useSitePosition() {
    if (positionJob_)
        return;
    positionWords_ = status_->plainText(); // the wait's first words replace whatever the line shows
    std::optional<ActionJob::Body> wait = positionWait_->begin();
    if (!wait)
        return;
    positionJob_ = jobs_->start("Use GNSS position", formTexts(*this), std::move(*wait), {},
                                JobController::Place::besideForm);
    gnss_->setEnabled(false);
}

void FormWindow::sayPositionWait(const QString& text, StatusLine::Look look) {
    // A countdown replaces only its own last words, never what another action said meanwhile; the
    // outcome of the wait always shows.
    if (look == StatusLine::Look::Working && status_->plainText() != positionWords_)
        return;
    status_->say(text, look);
    positionWords_ = text;
    gnss_->setEnabled(!positionJob_ && !jobs_->newestWorking());
}

// A scan copies the entries when it starts, so a position that arrived later would not be part of
// it.
void FormWindow::refuseScanDuringPositionWait() {
    const QString why = QStringLiteral("Profile Scan not started: the GNSS position is still awaited; press "
                                       "Profile Scan again when it has come");
    std::cerr << why.toStdString() << std::endl;
    status_->say(why, StatusLine::Look::Failure);
}

// The value must be one of the nine entries; the index is not checked.
QLineEdit* FormWindow::entry(Entry which) const {
    return entries_[static_cast<std::size_t>(which)];
}

// Reads the widget directly and so belongs to the window thread; a job on a worker thread reads a
// FormSnapshot instead.
std::string FormWindow::entryText(Entry which) const {
    return entry(which)->text().toStdString();
}

// A disabled widget cannot take the focus, so the request is kept until showBusy enables the form.
// If several arrive meanwhile, the last one counts.
void FormWindow::focusEntry(Entry which) {
    if (!entry(which)->isEnabled()) {
        pendingFocus_ = which;
        return;
    }
    entry(which)->setFocus(Qt::OtherFocusReason);
}

void FormWindow::markRefused(const std::vector<Entry>& entries) {
    for (const Entry which : entries)
        markRefusedEntry(*entry(which));
    focusEntry(entries.front());
}

// The message stays until the next job starts, when startJob calls resetErrorLabel.
void FormWindow::showError(const std::string& message) {
    error_->setText(QString::fromStdString(message));
    paintBackground(error_, x11Colour("red"));
    error_->setFont(errorFont());
}

void FormWindow::clear() {
    for (const Entry which :
         {Entry::customerName, Entry::surveyorName, Entry::depthRange, Entry::latitude, Entry::longitude,
          Entry::senderAddress, Entry::recipientAddress, Entry::locationName})
        entry(which)->clear();
    ++customer_;
    if (actions_.startNewCustomer)
        actions_.startNewCustomer();
    showPlaceholders();
    rememberEntries(false);
}

void FormWindow::geoPoint() {
    if (!mapBase_)
        throw std::runtime_error("links/map_base is not configured; Geo-Location has no web map to open");
    const QUrl url = placeSearchUrl(*mapBase_, entry(Entry::locationName)->text());
    openAddress(
        url,
        QStringLiteral("Geo-Location: nothing opened the web map, as no web browser is set up on this "
                       "desktop"),
        url.toString());
}

void FormWindow::openAddress(const QUrl& url, const QString& nothingOpenedText, const QString& address) {
    if (!actions_.openUrl)
        return;
    // Queued, so a verdict given at once follows the action's own outcome on the status line; and it may
    // come after the window is gone.
    actions_.openUrl(url, [window = QPointer<FormWindow>(this), nothingOpenedText, address] {
        QMetaObject::invokeMethod(
            window.data(),
            [window, nothingOpenedText, address] {
                if (window)
                    window->sayNothingOpened(nothingOpenedText, address);
            },
            Qt::QueuedConnection);
    });
}

void FormWindow::sayNothingOpened(const QString& text, const QString& address) {
    std::cerr << text.toStdString() << ": " << address.toStdString() << std::endl;
    status_->sayNothingOpened(text, address);
}

void FormWindow::startScan() {
    if (positionJob_) {
        refuseScanDuringPositionWait();
        return;
    }
    if (jobs_->inOperatorTurn()) {
        const QString customer = QString::fromStdString(currentCustomer_);
        status_->say(
            QStringLiteral("Profile Scan not started: close the map windows of %1 first").arg(customer),
            StatusLine::Look::Failure);
        return;
    }
    if (!actions_.scan || jobs_->running())
        return;
    // Entries that cannot be used are put right before anything is asked.
    if (const std::optional<std::string> refusal =
            actions_.refuseEntries ? actions_.refuseEntries(*this) : std::nullopt) {
        const QString failure = QStringLiteral("Profile Scan failed: ") + QString::fromStdString(*refusal);
        std::cerr << failure.toStdString() << std::endl;
        status_->say(failure, StatusLine::Look::Failure);
        return;
    }
    const std::optional<std::string> replaced =
        actions_.customerWithResults ? actions_.customerWithResults(entryText(Entry::customerName))
                                     : std::nullopt;
    if (!replaced) {
        runScan();
        return;
    }
    // Asked without waiting here: the answer starts the scan or leaves everything as it is.
    const QString customer = QString::fromStdString(*replaced);
    auto* question = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Replace the files of %1?").arg(customer),
        QStringLiteral("The folder of %1 holds the files of an earlier scan. Profile Scan replaces them.")
            .arg(customer),
        QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("replaceQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* replace = question->addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    // Return keeps the files: only a deliberate choice replaces them.
    QPushButton* keep = question->addButton(QMessageBox::Cancel);
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    connect(question, &QMessageBox::finished, this, [this, question, replace] {
        if (question->clickedButton() == replace)
            runScan();
        else
            status_->say(QStringLiteral("Profile Scan not started: the files were kept"),
                         StatusLine::Look::Failure);
    });
    question->open();
}

void FormWindow::runScan() {
    if (jobs_->running())
        return;
    if (const std::string typed = entryText(Entry::customerName); !typed.empty())
        currentCustomer_ = typed;
    scanJob_ = startJob("Profile Scan", QStringLiteral("Profile Scan: checking the form…"), actions_.scan(),
                        actions_.describeScanCancel ? actions_.describeScanCancel() : CancelDescription());
    scanCustomer_ = customer_;
}

void FormWindow::startSendReport() {
    if (!actions_.sendReport || jobs_->newestWorking())
        return;
    startJob("Send Report", QStringLiteral("Send Report: preparing the message…"), actions_.sendReport());
}

JobController::Events FormWindow::jobEvents() {
    JobController::Events events;
    events.step = [this](JobId, const std::string& words) { jobStep(words); };
    events.countdown = [this](JobId, std::chrono::seconds left) { showCountdown(left); };
    events.operatorTurn = [this](JobId, const std::string& words) { jobOperatorTurn(words); };
    events.resumed = [this](JobId) { showBusy(true); };
    events.warn = [this](JobId job, const std::string& words) {
        warnings_[job] << QString::fromStdString(words);
    };
    events.form = [this](JobId, const FormRequest& request) { request(*this); };
    events.ended = [this](JobId job, const JobEnd& end) { jobEnded(job, end); };
    return events;
}

std::optional<JobController::JobId> FormWindow::startJob(const std::string& name, const QString& firstWords,
                                                         ActionJob::Body body,
                                                         CancelDescription describeCancel) {
    if (jobs_->newestWorking())
        return std::nullopt;
    rememberEntries(false);
    const JobId job = jobs_->start(name, formTexts(*this), std::move(body), std::move(describeCancel));
    resetErrorLabel();
    currentStep_.clear();
    sayWorking(firstWords);
    showBusy(true);
    return job;
}

void FormWindow::jobStep(const std::string& words) {
    currentStep_ = QString::fromStdString(words);
    sayWorking(currentStep_);
    // The job's next request to this thread (drawing the maps) may hold it a moment: the step shows first.
    status_->repaint();
}

void FormWindow::jobOperatorTurn(const std::string& words) {
    currentStep_ = QString::fromStdString(words);
    sayWorking(currentStep_);
    showBusy(false);
    placeFigures();
    if (closeRequested_)
        closeFigures();
}

void FormWindow::jobEnded(JobId job, const JobEnd& end) {
    if (job == positionJob_) {
        positionJob_.reset();
        positionWait_->ended(end);
        closeIfAsked();
        return;
    }
    // Only the job that ended is gone: another one (Send Report in a scan's figures' turn) runs on.
    if (job == scanJob_) {
        scanJob_.reset();
        if (actions_.scanEnded && scanCustomer_ == customer_)
            actions_.scanEnded(end);
    }
    const QStringList warnings = warnings_[job];
    warnings_.erase(job);
    currentStep_.clear();
    if (end.cancelled) {
        std::cerr << end.cancelText << std::endl;
        status_->say(QString::fromStdString(end.cancelText), StatusLine::Look::Failure);
        for (QWidget* figure : openFigures())
            if (!figure->isVisible())
                delete figure;
    } else {
        showOutcome(end.failure, end.outcome.value_or(ActionOutcome{}), warnings);
    }
    showBusy(jobs_->newestWorking().has_value());
    showPlaceholders();
    closeIfAsked();
}

void FormWindow::closeIfAsked() {
    if (closeRequested_ && !jobs_->running()) {
        closeRequested_ = false;
        close();
    }
}

void FormWindow::closeFigures() {
    for (QWidget* figure : openFigures())
        figure->close();
}

QString FormWindow::withWaitingReports(const QString& text) const {
    const std::optional<std::string> waiting =
        actions_.waitingReports ? actions_.waitingReports() : std::nullopt;
    if (!waiting)
        return text;
    const QString note = QString::fromStdString(*waiting);
    // "Report sent" and "2 reports waiting in the outbox" become "Report sent · 2 reports waiting
    // in the outbox"; an empty text gives the note alone, as the constructor needs at start-up.
    return text.isEmpty() ? note : text + QStringLiteral(" · ") + note;
}

void FormWindow::showOutcome(const std::optional<std::string>& failure, const ActionOutcome& outcome,
                             const QStringList& warningList) {
    QString warnings;
    for (const QString& warning : warningList)
        warnings += QStringLiteral("\nWarning: ") + warning;
    if (failure)
        status_->say(withWaitingReports(QString::fromStdString(*failure)) + warnings,
                     StatusLine::Look::Failure);
    else
        status_->say(withWaitingReports(QString::fromStdString(outcome.text)) + warnings,
                     outcome.refused  ? StatusLine::Look::Failure
                     : outcome.notice ? StatusLine::Look::Notice
                                      : StatusLine::Look::Success,
                     outcome.folder ? std::optional(QString::fromStdString(*outcome.folder)) : std::nullopt,
                     outcome.report ? std::optional(QString::fromStdString(*outcome.report)) : std::nullopt);
}

// Runs the action before returning, which holds up the window thread, so it suits short actions
// only. If the action throws, outcome keeps its default value and the failure text is shown.
void FormWindow::runOnTheSpot(const std::string& name, const std::function<ActionOutcome()>& action) {
    ActionOutcome outcome;
    const std::optional<std::string> failure = runActionReporting(
        name, [&] { outcome = action(); }, std::cerr);
    showOutcome(failure, outcome);
}

void FormWindow::cancelAction() {
    // In a scan's figures' turn nothing of the scan is left to cancel but its archive: the figures close
    // and the archive is written.
    const std::optional<JobId> working = jobs_->newestWorking();
    if (!working) {
        if (jobs_->inOperatorTurn())
            closeFigures();
        return;
    }
    if (jobs_->cancelRequested(*working))
        return;
    jobs_->cancel(*working);
    sayWorking(QStringLiteral("Cancelling %1…").arg(QString::fromStdString(jobs_->name(*working))));
}

void FormWindow::showCountdown(std::chrono::seconds left) {
    // With the step "Sending" and 12 seconds left the line reads "Sending: 12 s"; currentStep_
    // itself stays unchanged for the next second.
    sayWorking(QStringLiteral("%1: %2 s").arg(currentStep_).arg(left.count()));
}

void FormWindow::sayWorking(const QString& text) {
    status_->say(closeRequested_ ? text + QStringLiteral(" (the form closes when this action has stopped)")
                                 : text,
                 StatusLine::Look::Working);
}

void FormWindow::showBusy(bool busy) {
    // Disabled widgets take no keys or clicks and look inactive; Cancel stays usable while a job runs.
    // Disabling the focused entry would pass the focus on: it comes back when the form is enabled again.
    if (busy && entries_[0]->isEnabled()) {
        focusBeforeBusy_ = focusWidget();
        // Parked on the status text, which no key acts on: disabling the focused widget would pass the
        // focus to the next one that takes keys, About or a link, and a Space would open it over the wait.
        if (focusBeforeBusy_ && isAncestorOf(focusBeforeBusy_))
            status_->textLabel()->setFocus(Qt::OtherFocusReason);
    }
    for (QLineEdit* field : entries_)
        field->setEnabled(!busy);
    for (QPushButton* button : buttons_)
        button->setEnabled(!busy);
    if (gnss_)
        gnss_->setEnabled(!busy && !positionJob_);
    cancel_->setVisible(jobs_->newestWorking() || jobs_->inOperatorTurn()); // not for a wait beside the form
    cancel_->setText(busy || !jobs_->inOperatorTurn() ? QStringLiteral("Cancel")
                                                      : QStringLiteral("Close maps"));
    cancel_->setToolTip(
        busy || !jobs_->inOperatorTurn()
            ? QStringLiteral("Stop the running action (Esc)")
            : QStringLiteral("Close the map windows; the scan goes on to write its archive (Esc)"));
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
    if (busy)
        return;
    if (pendingFocus_)
        entry(*pendingFocus_)->setFocus(Qt::OtherFocusReason);
    else if (focusBeforeBusy_)
        focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
    pendingFocus_.reset();
    focusBeforeBusy_.clear();
}

void FormWindow::showPlaceholders() {
    if (!actions_.placeholder)
        return;
    for (const Entry which : allEntries) {
        const EntryHint hint = actions_.placeholder(which);
        entry(which)->setPlaceholderText(QString::fromStdString(hint.text));
        entry(which)->setProperty("fallback", hint.fromLastScan);
        showFallback(entry(which));
    }
}

void FormWindow::showFallback(QLineEdit* field) {
    // An empty entry that a scan fills from the last scan is painted so that no one takes it for empty:
    // amber with a dark frame, its value in dark text rather than the pale placeholder grey.
    const bool shown = field->property("fallback").toBool() && field->text().isEmpty();
    if (shown == field->property("fallbackShown").toBool())
        return;
    field->setProperty("fallbackShown", shown);
    field->setStyleSheet(shown ? QStringLiteral("QLineEdit { background-color: #ffe08a; "
                                                "border: 2px solid #6b4400; padding: 1px; }")
                               : QString());
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText,
                     shown ? QColor(0x3d, 0x27, 0x00)
                           : QApplication::palette(field).color(QPalette::PlaceholderText));
    field->setPalette(palette);
    field->setToolTip(shown ? QStringLiteral("Empty: the scan uses ") + field->placeholderText() : QString());
}

void FormWindow::resetErrorLabel() {
    error_->setText(QStringLiteral("For any error message-see here"));
    paintBackground(error_, x11Colour("dark green"));
}

// Only hidden figures are placed; those already on the screen stay where the operator has put
// them.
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
    // Must return one rectangle for each size, in the same order, because the loop pairs them by
    // index.
    const std::vector<QRect> places = placeBeside(frameGeometry(), screen()->availableGeometry(), sizes);
    for (std::size_t i = 0; i < waiting.size(); ++i)
        waiting[i]->setGeometry(places[i]);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (jobs_->running()) {
        event->ignore();
        if (!closeRequested_) {
            // The working jobs stop; a scan in its figures' turn closes its figures and writes its archive.
            closeRequested_ = true;
            jobs_->cancelWorking();
            if (jobs_->inOperatorTurn())
                closeFigures();
            sayWorking(status_->plainText());
        }
        return;
    }
    rememberEntries(true);
    QWidget::closeEvent(event);
    for (QWidget* figure : openFigures())
        figure->close();
}

// A push button outside a dialog answers Space but passes Return on to its parent, so the key
// arrives here. The four form buttons and the position button are handled; Cancel and About go to
// the base class.
void FormWindow::keyPressEvent(QKeyEvent* event) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (button == gnss_ || std::find(buttons_.begin(), buttons_.end(), button) != buttons_.end())) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// These methods take no argument so that addEntries can keep them in one table of member pointers
// and connect them to returnPressed.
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
// The end of the Return chain, reached from To Email id; Return in Location Name itself moves
// nothing.
void FormWindow::focusLocationName() {
    focusEntry(Entry::locationName);
}

} // namespace survey
