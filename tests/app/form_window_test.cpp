#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/form_window.h"
#include "app/x11_colours.h"
#include "maps/figure_registry.h"

namespace survey {
namespace {

class FormWindowTest : public ::testing::Test {
protected:
    FormWindowTest() {
        actions_.scan = [this](FormView& form) {
            ++scans_;
            form.showError("Fill the form above to Proceed");
        };
        actions_.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
        window_ = std::make_unique<FormWindow>(actions_, "https://maps.example.com");
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::processEvents();
    }

    QLineEdit* field(Entry entry) { return window_->entry(entry); }
    template <typename T> T* child(const char* name) {
        T* widget = window_->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void fillAll() {
        for (const Entry entry : allEntries)
            field(entry)->setText(QString::fromUtf8(entryName(entry).data()));
    }

    FormActions actions_;
    std::unique_ptr<FormWindow> window_;
    int scans_ = 0;
    std::vector<QUrl> opened_;
};

TEST_F(FormWindowTest, WindowTitleSizeAndNoInitialFocus) {
    EXPECT_EQ(window_->windowTitle(), "Survey Form");
    EXPECT_EQ(window_->size(), QSize(900, 600));
    EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(144, 238, 144));
    QTest::qWait(20);
    for (const Entry entry : allEntries)
        EXPECT_FALSE(field(entry)->hasFocus()) << entryName(entry);
}

TEST_F(FormWindowTest, WidgetsSitInTheirGridCells) {
    struct Case {
        const char* name;
        int row;
        int column;
    };
    const Case cases[] = {
        {"heading", 0, 1}, {"name", 1, 0},          {"name_field", 1, 1},  {"course_field", 2, 1},
        {"sem", 3, 0},     {"form_no_field", 4, 1}, {"mailCode_id", 7, 0}, {"address_field", 9, 1},
        {"clear1", 10, 1}, {"scan", 11, 2},         {"email", 12, 1},      {"geo", 12, 2},
        {"error", 15, 0},
    };
    auto* grid = qobject_cast<QGridLayout*>(window_->layout());
    ASSERT_NE(grid, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = child<QWidget>(c.name);
        const int index = grid->indexOf(widget);
        ASSERT_GE(index, 0);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(grid->itemAt(index)->alignment(), Qt::AlignCenter);
    }
    // Rows 13 and 14 are empty: the error label follows the buttons of row 12 directly.
    EXPECT_LT(child<QWidget>("error")->geometry().top() - child<QWidget>("geo")->geometry().bottom(), 30);
}

TEST_F(FormWindowTest, LabelAndButtonTextsKeepTheirBlanks) {
    EXPECT_EQ(child<QLabel>("heading")->text(), "Input");
    EXPECT_EQ(child<QLabel>("To_email_id")->text(), "To Email id");
    EXPECT_EQ(child<QPushButton>("clear1")->text(), "Clear       ");
    EXPECT_EQ(child<QPushButton>("scan")->text(), "Profile Scan");
    EXPECT_EQ(child<QPushButton>("email")->text(), "Send Report ");
    EXPECT_EQ(child<QPushButton>("geo")->text(), "Geo-Location ");
    EXPECT_EQ(child<QPushButton>("geo")->width(), child<QPushButton>("scan")->width());
}

TEST_F(FormWindowTest, EntriesAreWidenedBy200Pixels) {
    QLineEdit plain;
    for (const Entry entry : allEntries)
        EXPECT_EQ(field(entry)->width(), plain.sizeHint().width() + 200) << entryName(entry);
}

TEST_F(FormWindowTest, PassCodeIsMaskedButReadsAsTyped) {
    QTest::keyClicks(field(Entry::mailCode_id_field), "s3cret word");
    EXPECT_EQ(field(Entry::mailCode_id_field)->echoMode(), QLineEdit::Password);
    EXPECT_NE(field(Entry::mailCode_id_field)->displayText(), "s3cret word");
    EXPECT_EQ(window_->entryText(Entry::mailCode_id_field), "s3cret word");
}

TEST_F(FormWindowTest, ReturnMovesFocusDownTheForm) {
    for (std::size_t i = 0; i + 1 < allEntries.size(); ++i) {
        field(allEntries[i])->setFocus();
        QTest::keyClick(field(allEntries[i]), Qt::Key_Return);
        EXPECT_TRUE(field(allEntries[i + 1])->hasFocus()) << entryName(allEntries[i]);
    }
    field(Entry::address_field)->setFocus();
    QTest::keyClick(field(Entry::address_field), Qt::Key_Return);
    EXPECT_TRUE(field(Entry::address_field)->hasFocus());
}

TEST_F(FormWindowTest, TabFollowsCreationOrder) {
    field(Entry::name_field)->setFocus();
    std::vector<QString> order;
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    const std::vector<QString> expected{"course_field",
                                        "sem_field",
                                        "form_no_field",
                                        "contact_no_field",
                                        "From_email_id_field",
                                        "mailCode_id_field",
                                        "To_email_id_field",
                                        "address_field",
                                        "clear1",
                                        "scan",
                                        "email",
                                        "geo"};
    EXPECT_EQ(order, expected);
}

TEST_F(FormWindowTest, ClearEmptiesSevenEntriesOnly) {
    fillAll();
    field(Entry::sem_field)->setFocus();
    QTest::mouseClick(child<QPushButton>("clear1"), Qt::LeftButton);
    for (const Entry entry : allEntries) {
        const bool kept = entry == Entry::From_email_id_field || entry == Entry::mailCode_id_field;
        EXPECT_EQ(field(entry)->text().isEmpty(), !kept) << entryName(entry);
    }
    EXPECT_TRUE(field(Entry::sem_field)->hasFocus()) << "Clear must not move the focus";
}

TEST_F(FormWindowTest, ErrorLabelStartsDarkGreenAndKeepsTheErrorStyle) {
    auto* error = child<QLabel>("error");
    EXPECT_EQ(error->text(), "For any error message-see here");
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(0, 100, 0));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(144, 238, 144));
    EXPECT_EQ(error->font().pointSize(), 20);
    EXPECT_TRUE(error->font().bold() && error->font().italic());

    QTest::mouseClick(child<QPushButton>("scan"), Qt::LeftButton);
    EXPECT_EQ(scans_, 1);
    EXPECT_EQ(error->text(), "Fill the form above to Proceed");
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(144, 238, 144));

    QTest::mouseClick(child<QPushButton>("clear1"), Qt::LeftButton);
    EXPECT_EQ(error->text(), "Fill the form above to Proceed");
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(FormWindowTest, GeoLocationOpensThePlaceSearchAsTyped) {
    struct Case {
        const char* place;
        const char* url;
    };
    const Case cases[] = {
        {"", "https://maps.example.com/maps/place/"},
        {"Two Words", "https://maps.example.com/maps/place/Two Words"},
        {"Chennai?x=1#top", "https://maps.example.com/maps/place/Chennai%3Fx=1%23top"},
    };
    for (const auto& c : cases) {
        opened_.clear();
        field(Entry::address_field)->setText(QString::fromUtf8(c.place));
        QTest::mouseClick(child<QPushButton>("geo"), Qt::LeftButton);
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0].toString(), c.url);
        EXPECT_EQ(opened_[0].host(), "maps.example.com");
    }
}

TEST_F(FormWindowTest, ClosingTheFormClosesTheFigureWindows) {
    QWidget* figure = registerFigure(std::make_unique<QWidget>());
    figure->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(figure));
    window_->close();
    EXPECT_FALSE(figure->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openFigures().empty());
}

TEST(X11Colours, NamesMapToTheirRgbValues) {
    EXPECT_EQ(x11Colour("Light Green"), QColor(144, 238, 144));
    EXPECT_EQ(x11Colour("dark green"), QColor(0, 100, 0));
    EXPECT_EQ(x11Colour("Red"), QColor(255, 0, 0));
    EXPECT_EQ(x11Colour("Black"), QColor(0, 0, 0));
    EXPECT_THROW(x11Colour("mauve"), std::invalid_argument);
}

} // namespace
} // namespace survey
