#pragma once

// Up/down arrows: two small stacked arrow buttons that step a value. They never take the keyboard focus,
// so clicking them leaves the focus where it was.

#include <QWidget>

class QToolButton;

namespace platform {

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return mUp; }
    QToolButton* DownButton() const { return mDown; }

signals:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* mUp;
    QToolButton* mDown;
};

}  // namespace platform
