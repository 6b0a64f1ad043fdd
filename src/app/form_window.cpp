#include "form_window.h"

#include <QApplication>
#include <QGridLayout>

#include <iostream>
#include <stdexcept>

#include "app/action_boundary.h"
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

void paintText(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

constexpr std::array<std::pair<const char*, const char*>, 9> fieldLabels{{
    {"name", "Customer Name"},
    {"course", "Surveyor Name"},
    {"sem", "Depth Range"},
    {"form_no", "Latitude"},
    {"contact_no", "Longitude"},
    {"From_email_id", "From Email id"},
    {"mailCode_id", "Pass Code"},
    {"To_email_id", "To Email id"},
    {"address", "Location Name"},
}};

} // namespace

QUrl placeSearchUrl(const std::string& mapBase, const QString& place) {
    QUrl url(QString::fromStdString(mapBase), QUrl::StrictMode);
    // Set as a decoded path so that '?', '#' or '%' in the place stay part of the place name.
    url.setPath(url.path() + QStringLiteral("/maps/place/") + place, QUrl::DecodedMode);
    return url;
}

FormWindow::FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), mapBase_(std::move(mapBase)) {
    setWindowTitle(QStringLiteral("Survey Form"));
    resize(900, 600);
    paintBackground(this, x11Colour("light green"));

    grid_ = new QGridLayout(this);
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    addLabel("heading", "Input", 0, 1);
    for (int row = 1; row <= 9; ++row)
        addLabel(fieldLabels[row - 1].first, fieldLabels[row - 1].second, row, 0);

    error_ = new QLabel(QStringLiteral("For any error message-see here"), this);
    error_->setObjectName(QStringLiteral("error"));
    paintBackground(error_, x11Colour("dark green"));
    paintText(error_, x11Colour("light green"));
    error_->setFont(errorFont());
    grid_->addWidget(error_, 15, 0, Qt::AlignCenter);

    addEntries();

    QPushButton* clearButton = addButton("clear1", QStringLiteral("Clear       "), 10, 1);
    QPushButton* scanButton = addButton("scan", QStringLiteral("Profile Scan"), 11, 2);
    QPushButton* emailButton = addButton("email", QStringLiteral("Send Report "), 12, 1);
    QPushButton* geoButton = addButton("geo", QStringLiteral("Geo-Location "), 12, 2);
    connect(clearButton, &QPushButton::clicked, this, &FormWindow::clear);
    connect(scanButton, &QPushButton::clicked, this, [this] {
        runAction(
            "Profile Scan",
            [this] {
                if (actions_.scan)
                    actions_.scan(*this);
            },
            std::cerr);
    });
    connect(emailButton, &QPushButton::clicked, this,
            [this] { runAction("Send Report", actions_.sendReport, std::cerr); });
    connect(geoButton, &QPushButton::clicked, this, [this] {
        runAction(
            "Geo-Location", [this] { geoPoint(); }, std::cerr);
    });

    // The grid keeps its natural size in the top-left corner, as a fixed form does.
    grid_->setRowStretch(16, 1);
    grid_->setColumnStretch(3, 1);

    // Qt would focus the first entry when the window first shows; the form starts with no focused entry.
    setFocus(Qt::OtherFocusReason);
}

QLabel* FormWindow::addLabel(const char* objectName, const char* text, int row, int column) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::fromUtf8(objectName));
    paintBackground(label, x11Colour("light green"));
    grid_->addWidget(label, row, column, Qt::AlignCenter);
    return label;
}

void FormWindow::addEntries() {
    using Handler = void (FormWindow::*)();
    constexpr std::array<Handler, 8> returnHandlers{
        &FormWindow::focus1, &FormWindow::focus2, &FormWindow::focus3, &FormWindow::focus4,
        &FormWindow::focus5, &FormWindow::focus6, &FormWindow::focus7, &FormWindow::focus8};
    for (std::size_t i = 0; i < allEntries.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromUtf8(entryName(allEntries[i]).data()));
        field->setFixedWidth(field->sizeHint().width() + entryWidening);
        if (allEntries[i] == Entry::mailCode_id_field)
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
    button->setStyleSheet(QStringLiteral("QPushButton { color: #000000; background-color: #ff0000; "
                                         "border: 1px solid #000000; padding: 4px; }"));
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QLatin1Char('0')) * buttonWidthChars + 10);
    // Tab reaches the buttons, but a click leaves the keyboard focus in the entry that had it.
    button->setFocusPolicy(Qt::TabFocus);
    grid_->addWidget(button, row, column, Qt::AlignCenter);
    return button;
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
    for (const Entry which : {Entry::name_field, Entry::course_field, Entry::sem_field, Entry::form_no_field,
                              Entry::contact_no_field, Entry::To_email_id_field, Entry::address_field})
        entry(which)->clear();
}

void FormWindow::geoPoint() {
    if (!mapBase_)
        throw std::runtime_error("links/map_base is not configured; Geo-Location has no web map to open");
    const QUrl url = placeSearchUrl(*mapBase_, entry(Entry::address_field)->text());
    if (actions_.openUrl)
        actions_.openUrl(url);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    for (QWidget* figure : openFigures())
        figure->close();
}

void FormWindow::focus1() {
    focusEntry(Entry::course_field);
}
void FormWindow::focus2() {
    focusEntry(Entry::sem_field);
}
void FormWindow::focus3() {
    focusEntry(Entry::form_no_field);
}
void FormWindow::focus4() {
    focusEntry(Entry::contact_no_field);
}
void FormWindow::focus5() {
    focusEntry(Entry::From_email_id_field);
}
void FormWindow::focus6() {
    focusEntry(Entry::mailCode_id_field);
}
void FormWindow::focus7() {
    focusEntry(Entry::To_email_id_field);
}
void FormWindow::focus8() {
    focusEntry(Entry::address_field);
}

} // namespace survey
