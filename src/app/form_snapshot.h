#pragma once

#include <functional>
#include <string>

#include "survey/form_view.h"

namespace survey {

/// The form as a job sees it: the entries' texts as shown when the action started, read on any thread;
/// focus moves and messages become requests that `toWindow` hands to the window's own thread. It holds no
/// reference to the window.
class FormSnapshot final : public FormView {
public:
    using Request = std::function<void(FormView& window)>;

    FormSnapshot(FormTexts texts, std::function<void(Request)> toWindow);

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;
    void markRefused(const std::vector<Entry>& entries) override;

private:
    FormTexts texts_;
    std::function<void(Request)> toWindow_;
};

} // namespace survey
