#pragma once

#include <map>
#include <ostream>
#include <string>

#include "survey/form_view.h"

namespace survey {

/// The form as given on the command line: fixed entry texts, messages written to the failure stream.
class CommandLineForm final : public FormView {
public:
    CommandLineForm(std::map<Entry, std::string> texts, std::ostream& failures);

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;

private:
    std::map<Entry, std::string> texts_;
    std::ostream& failures_;
};

} // namespace survey
