/*
 * Drops operator input for the whole application while an action works by itself. Each running
 * action has a flag on a stack, and the innermost one alone decides whether the gate is closed.
 * The methods that change the stack compare the state before and after, so the callback hears of
 * real changes only.
 */
#include "input_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace survey {

InputGate::InputGate(std::function<void(bool closed)> closedChanged, QObject* parent)
    : QObject(parent), closedChanged_(std::move(closedChanged)) {
    // A filter on the application object sees events before their receivers do, whichever window
    // they are for.
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
    // The application object may already be gone when the gate is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGate::closed() const {
    // With flags {true, false} the inner action closes the gate though the outer one waits for the
    // operator; once the inner ends, {true} opens it again.
    return !waitingForOperator_.empty() && !waitingForOperator_.back();
}

void InputGate::actionStarted() {
    const bool wasClosed = closed();
    waitingForOperator_.push_back(false);
    update(wasClosed);
}

void InputGate::operatorTurn() {
    if (waitingForOperator_.empty())
        return;
    const bool wasClosed = closed();
    waitingForOperator_.back() = true;
    update(wasClosed);
}

void InputGate::actionResumed() {
    if (waitingForOperator_.empty())
        return;
    const bool wasClosed = closed();
    waitingForOperator_.back() = false;
    update(wasClosed);
}

void InputGate::actionEnded() {
    if (waitingForOperator_.empty())
        return;
    // Drain what the window system has queued so far, the gate still closed: those keys and clicks were
    // meant for a form that was busy and must not act now.
    actionResumed();
    QGuiApplication::sync();
    // Taken after the drain: an action ending in its operator turn was closed by actionResumed, so
    // the callback hears closed, then open.
    const bool wasClosed = closed();
    waitingForOperator_.pop_back();
    update(wasClosed);
}

void InputGate::update(bool wasClosed) {
    if (closed() != wasClosed && closedChanged_)
        closedChanged_(closed());
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here; others, such as paint and timer events, still pass, so a
    // busy form can redraw.
    if (closed() && isOperatorInput(*event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool isOperatorInput(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace survey
