// An empty Qt Widgets window: the partner that bench/window_start.sh --bare sets the form window's first
// paint against. It links Qt Widgets alone and shows one plain top-level window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty Window");
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
