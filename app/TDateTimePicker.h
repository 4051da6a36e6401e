#pragma once

#include <QTimeEdit>

// A time picker (time of day only) that also takes a time typed as people write it: "7:00",
// "07:00" or "07:00:00", into the whole box, the hours too. The arrows and the Up and Down
// keys step the section under the cursor, as in every time picker.
class TDateTimePicker : public QTimeEdit {
    Q_OBJECT
public:
    TDateTimePicker(const QTime &time, QWidget *parent = nullptr);

    // The time `text` writes, or an invalid one.
    static QTime typedTime(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;

private:
    // The time typed so far becomes the box's time (or the box shows its time again).
    void takeTyped();
    void showTyped();

    bool m_typing = false;
    QString m_typed;
};
