#include "platform/dialogs.hpp"

#include <QMessageBox>

namespace platform {

void SystemDialogs::MsgBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace platform
