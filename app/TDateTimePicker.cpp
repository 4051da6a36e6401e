#include "TDateTimePicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <utility>

namespace {
const QString Shown = QStringLiteral("HH:mm:ss");
} // namespace

TDateTimePicker::TDateTimePicker(const QTime &time, QWidget *parent)
    : QTimeEdit(time, parent)
{
    setDisplayFormat(Shown);
}

QTime TDateTimePicker::typedTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &format :
        { QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("HH:mm:ss"), QStringLiteral("HH:mm") }) {
        const QTime time = QTime::fromString(t, format);
        if (time.isValid())
            return time;
    }
    return {};
}

void TDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Digits and colons go into the text as typed (over the selection), not section by
    // section; the time is taken once typing ends.
    if (plain && text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char(':'))) {
        if (!m_typing)
            m_typed.clear();
        m_typing = true;
        if (m_typed.size() < 8)
            m_typed += text;
        showTyped();
        return;
    }
    if (m_typing && event->key() == Qt::Key_Backspace) {
        m_typed.chop(1);
        showTyped();
        return;
    }
    if (m_typing) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
            takeTyped();
            break;
        case Qt::Key_Escape:
            m_typing = false;
            setTime(time()); // shown again as it was
            return;
        default:
            break;
        }
    }
    QTimeEdit::keyPressEvent(event);
}

void TDateTimePicker::focusOutEvent(QFocusEvent *event)
{
    takeTyped();
    QTimeEdit::focusOutEvent(event);
}

void TDateTimePicker::showTyped()
{
    // Shown as typed; the picker's own handling of its text waits until typing ends.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void TDateTimePicker::takeTyped()
{
    if (!std::exchange(m_typing, false))
        return;
    const QTime typed = typedTime(m_typed);
    const QTime shown = typed.isValid() ? typed : time();
    // The text is written anew in the box's own form, whether the time changed or not.
    setTime(shown.addSecs(1));
    setTime(shown);
}

QValidator::State TDateTimePicker::validate(QString &input, int &pos) const
{
    if (typedTime(input).isValid())
        return QValidator::Acceptable;
    // On the way to a time: digits and colons, as far as a time goes.
    static const QRegularExpression partial(QStringLiteral("^\\s*\\d{0,2}(:\\d{0,2}(:\\d{0,2})?)?\\s*$"));
    if (partial.match(input).hasMatch())
        return QValidator::Intermediate;
    return QTimeEdit::validate(input, pos);
}

void TDateTimePicker::fixup(QString &input) const
{
    const QTime time = typedTime(input);
    if (time.isValid())
        input = time.toString(Shown);
    else
        QTimeEdit::fixup(input);
}

QDateTime TDateTimePicker::dateTimeFromText(const QString &text) const
{
    const QTime time = typedTime(text);
    if (time.isValid())
        return QDateTime(date(), time);
    return QTimeEdit::dateTimeFromText(text);
}
