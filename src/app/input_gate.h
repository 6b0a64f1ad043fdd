#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace survey {

/// Keeps the operator's keys and clicks away from every window of the program while an action runs.
/// Input that arrives meanwhile is dropped, never delivered afterwards. Actions nest: an action started
/// during another action's operator turn closes the gate again until it ends.
class InputGate final : public QObject {
public:
    /// `closedChanged` is called with the new state whenever the gate closes or opens.
    explicit InputGate(std::function<void(bool closed)> closedChanged, QObject* parent = nullptr);
    ~InputGate() override;

    /// An action begins: input is dropped from now on.
    void actionStarted();
    /// The innermost action waits for the operator: input reaches every window until `actionResumed`.
    void operatorTurn();
    /// The innermost action goes on by itself after an operator turn.
    void actionResumed();
    /// The innermost action has ended: input that arrived before this moment is dropped, then the state
    /// from before the action returns.
    void actionEnded();

    /// True while input is being dropped.
    bool closed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(bool wasClosed);

    std::function<void(bool)> closedChanged_;
    std::vector<bool> waitingForOperator_; // one per running action, innermost last
};

/// True for the events that carry the operator's input: keys, mouse buttons and moves, wheel, touch,
/// tablet, context menus and shortcuts.
bool isOperatorInput(const QEvent& event);

} // namespace survey
