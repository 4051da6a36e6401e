#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, with an ellipsis, and the whole
// text in its tooltip where it does not fit; text() is always the whole text. Made
// transparent for the mouse (a click on it a click on what it sits on), it gets its
// tooltip's question from its parent (TPanel passes it on).
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget *parent = nullptr);

    // Whether the text is cut to fit now.
    bool isCut() const;
    // The words drawn.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
