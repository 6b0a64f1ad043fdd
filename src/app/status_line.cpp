/*
 * Shows one message in the colour of its look, with links to a folder and a report or one that
 * copies an address. say() sets the text and resets all three links, so nothing of an earlier
 * message stays behind; sayNothingOpened() builds on it and then brings up the copy link. A click
 * on the folder or report link opens nothing here: it emits linkActivated with the stored URL.
 */
#include "status_line.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "app/x11_colours.h"

namespace survey {

namespace {

const QColor darkBlue(0, 0, 139); // X11 "dark blue"

// Link words in dark blue, underlined; in keyboard focus white on dark blue, whatever the desktop's colours.
const QString linkStyle =
    QStringLiteral("QPushButton { border: none; outline: none; background: transparent; "
                   "color: #00008b; padding: 1px 4px; }"
                   "QPushButton:focus { background: #00008b; color: white; }");

} // namespace

QColor statusColour(StatusLine::Look look) {
    switch (look) {
    case StatusLine::Look::Working:
        return x11Colour("black");
    case StatusLine::Look::Success:
        return x11Colour("dark green");
    case StatusLine::Look::Notice:
        return darkBlue; // news that needs nothing done now
    case StatusLine::Look::Failure:
        return QColor(139, 0, 0); // X11 "dark red"
    }
    return x11Colour("black");
}

StatusLink::StatusLink(const QString& words, const QString& objectName, QWidget* parent)
    : QPushButton(words, parent) {
    setObjectName(objectName);
    setAccessibleName(words);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(linkStyle);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An explicit hide keeps the link out of sight when its parent is shown, until a message calls
    // for it.
    hide();
}

// Return and Enter click the link in any window; QPushButton does that itself only for a default
// or auto-default button. Other keys, Space among them, go to the base class.
void StatusLink::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("status"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("statusText"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    // The text can be selected and copied; it is no Tab stop (the links are), and the form parks the focus
    // there during an action, where no key acts.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFocusPolicy(Qt::ClickFocus);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines from the start, so a message that wraps once does not move the layout.
    // With a line spacing of 17 and no margin this is 2 * 17 + 0 + 4 = 38 pixels.
    text_->setMinimumHeight(2 * text_->fontMetrics().lineSpacing() + 2 * text_->margin() + 4);
    // The line takes whatever width its row leaves beside Cancel and About, and grows downwards as its
    // text wraps; it never widens the window.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // Without this flag the layout would not ask how tall the wrapped text is at the width it
    // gets.
    policy.setHeightForWidth(true);
    text_->setSizePolicy(policy);
    setSizePolicy(policy);

    folderLink_ = new StatusLink(QStringLiteral("Open folder"), QStringLiteral("openFolder"), this);
    reportLink_ = new StatusLink(QStringLiteral("Open report"), QStringLiteral("openReport"), this);
    copyLink_ = new StatusLink(QStringLiteral("Copy address"), QStringLiteral("copyAddress"), this);
    auto* links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    for (StatusLink* link : {folderLink_, reportLink_, copyLink_})
        links->addWidget(link);
    links->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text_);
    column->addLayout(links);

    connect(folderLink_, &QPushButton::clicked, this, [this] { emit linkActivated(folderUrl_); });
    connect(reportLink_, &QPushButton::clicked, this, [this] { emit linkActivated(reportUrl_); });
    connect(copyLink_, &QPushButton::clicked, this, [this] {
        const QString address = copyAddress_;
        QGuiApplication::clipboard()->setText(address);
        // This also clears the address and hides the copy link, so each failure message offers its
        // address for one copy.
        say(QStringLiteral("Copied to the clipboard: ") + address, Look::Notice);
    });
    // Comes last, as say() needs the label and all three links to exist.
    say(QString(), Look::Working);
}

void StatusLine::showText(const QString& text, Look look) {
    plain_ = text;
    look_ = look;
    QPalette colours = text_->palette();
    colours.setColor(QPalette::WindowText, statusColour(look));
    text_->setPalette(colours);
    QFont font = text_->font();
    font.setBold(look == Look::Failure);
    text_->setFont(font);
    text_->setText(text);
    // Screen readers announce the line when it changes.
    text_->setAccessibleName(text);
    setAccessibleName(text);
    // Sent after the names are set, so a screen reader that asks on this event gets the new text.
    QAccessibleEvent changed(text_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void StatusLine::say(const QString& text, Look look, const std::optional<QString>& folder,
                     const std::optional<QString>& report) {
    showText(text, look);
    folderUrl_ = folder ? QUrl::fromLocalFile(*folder).toString(QUrl::FullyEncoded) : QString();
    reportUrl_ = report ? QUrl::fromLocalFile(*report).toString(QUrl::FullyEncoded) : QString();
    copyAddress_.clear();
    folderLink_->setVisible(folder.has_value());
    reportLink_->setVisible(report.has_value());
    copyLink_->hide();
}

void StatusLine::sayNothingOpened(const QString& text, const QString& address) {
    say(text, Look::Failure);
    // Set after say(), which clears the address and hides the copy link.
    copyAddress_ = address;
    copyLink_->show();
}

std::vector<StatusLink*> StatusLine::shownLinks() const {
    std::vector<StatusLink*> shown;
    // isHidden() tells whether the link itself was hidden; isVisible() would be false for every
    // link while the window is not yet shown. The order is that of the row, left to right.
    for (StatusLink* link : {folderLink_, reportLink_, copyLink_})
        if (!link->isHidden())
            shown.push_back(link);
    return shown;
}

} // namespace survey
