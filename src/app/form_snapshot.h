#pragma once

#include <QObject>

#include <array>
#include <string>

#include "survey/form_view.h"

namespace survey {

/// The form as a job sees it: the entries' texts taken when the action started, read on any thread, and the
/// focus moves and messages handed to the window's own view on the window thread.
class FormSnapshot final : public FormView {
public:
    /// Takes the texts from `window` now, on the window thread; `home` is an object of that thread which
    /// outlives the snapshot's use.
    FormSnapshot(FormView& window, QObject* home);

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;

private:
    FormView& window_;
    QObject* home_;
    std::array<std::string, allEntries.size()> texts_;
};

} // namespace survey
