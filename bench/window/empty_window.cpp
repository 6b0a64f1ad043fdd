// An empty Qt Widgets window: the partner that bench/window_start.sh --bare sets the form window's first
// paint against. It links Qt Widgets alone and shows one plain top-level window; with --label, the window
// holds one line of text in the default font, so that its first paint waits for the font database too.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool withLabel = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty Window");
    window.resize(640, 400);
    if (withLabel)
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("For any error message-see here")));
    window.show();
    return QApplication::exec();
}
