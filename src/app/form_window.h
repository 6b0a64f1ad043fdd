#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "survey/form_view.h"

namespace survey {

/// What the form's buttons start beyond the window itself.
struct FormActions {
    std::function<void(FormView&)> scan;      // Profile Scan, reporting to this form
    std::function<void()> sendReport;         // Send Report
    std::function<void(const QUrl&)> openUrl; // Geo-Location's browser request
};

/// The operator's form: nine entries, four buttons and the error label, on a fixed grid.
class FormWindow final : public QWidget, public FormView {
public:
    /// `mapBase` is the web map service's scheme and host; without it Geo-Location reports a failure.
    FormWindow(FormActions actions, std::optional<std::string> mapBase, QWidget* parent = nullptr);

    std::string entryText(Entry entry) const override;
    void focusEntry(Entry entry) override;
    void showError(const std::string& message) override;

    QLineEdit* entry(Entry entry) const;

    /// Empties seven entries; From Email id and Pass Code keep their text.
    void clear();
    /// Asks the desktop to open the web map's place search for the Location Name entry.
    void geoPoint();

    void focus1();
    void focus2();
    void focus3();
    void focus4();
    void focus5();
    void focus6();
    void focus7();
    void focus8();

protected:
    /// Closing the form ends the program: the figure windows of a scan close with it.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* addLabel(const char* objectName, const char* text, int row, int column);
    void addEntries();
    QPushButton* addButton(const char* objectName, const QString& text, int row, int column);

    FormActions actions_;
    std::optional<std::string> mapBase_;
    QGridLayout* grid_ = nullptr;
    QLabel* error_ = nullptr;
    std::array<QLineEdit*, 9> entries_{};
};

/// The URL Geo-Location opens: the base, "/maps/place/" and the place text kept whole inside the path.
QUrl placeSearchUrl(const std::string& mapBase, const QString& place);

} // namespace survey
