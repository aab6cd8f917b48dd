/*
 * Ignores the file-size signal, builds the App on the system port catalog and dialogs, then opens
 * the first windows from a zero-delay timer.
 */
#include <QApplication>
#include <QTimer>

#include "app/app.hpp"
#include "motion/script_file.hpp"

int main(int argc, char** argv) {
    motion::IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    App app(std::make_unique<platform::SystemPortCatalog>(), std::make_unique<platform::SystemDialogs>());
    QTimer::singleShot(0, &app, &App::Event_Open);
    return application.exec();
}
