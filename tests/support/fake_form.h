#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "survey/form_view.h"

namespace survey::testing {

/// A form whose entries are set by the test; it records focus moves and messages.
class FakeForm final : public FormView {
public:
    std::map<Entry, std::string> texts;
    std::optional<Entry> focused;
    std::vector<std::string> messages;
    std::vector<Entry> marked;

    std::string entryText(Entry entry) const override {
        const auto found = texts.find(entry);
        return found == texts.end() ? std::string() : found->second;
    }
    void focusEntry(Entry entry) override { focused = entry; }
    void showError(const std::string& message) override { messages.push_back(message); }
    void markRefused(const std::vector<Entry>& entries) override {
        marked = entries;
        focusEntry(entries.front());
    }
};

} // namespace survey::testing
