#include "uvlok.h"

#include "AppIcon.h"
#include "Application.h"
#include "Diagnostics.h"
#include "FittedLabel.h"
#include "InformationPane.h"
#include "ProgramName.h"
#include "ProgramSettings.h"
#include "Settings.h"
#include "StoredPassword.h"
#include "SysPublic.h"
#include "TApplicationEvents.h"
#include "TCoolTrayIcon.h"
#include "TDateTimePicker.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TUpDown.h"
#include "TimeOfDay.h"
#include "WholeNumber.h"
#include "WindowGeometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFMain *FMain = nullptr;

const QString TFMain::Title = ProgramName::title();

namespace {

template<typename W>
W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

TFMain::TFMain(StoredPassword &password, InformationPane *pane, const ScheduleSettings &row, QWidget *parent)
    : QWidget(parent)
    , m_storedPassword(password)
{
    FMain = this;
    setWindowTitle(Title);
    setWindowRole(QStringLiteral("main"));
    setWindowIcon(AppIcon::application());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    // Settings row.
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(81);
    Button1 = place(new QPushButton(QStringLiteral("手动"), Panel1), "Button1", 16, 8, 75, 25);
    Label3 = place(new QLabel(QStringLiteral("间隔时间"), Panel1), "Label3", 112, 19, 57, 13);
    // The row starts from the schedule as set (or the defaults), once: the box, its arrows
    // and the timer all from the same interval.
    const ScheduleSettings initial = row.over(ScheduleSettings::defaults());
    eTime = place(new QLineEdit(QString::number(*initial.intervalMinutes), Panel1), "eTime", 176, 16, 65, 21);
    UpDown1 = place(new TUpDown(Panel1), "UpDown1", 241, 16, 16, 21);
    UpDown1->setRange(ScheduleSettings::ArrowsMinMinutes, ScheduleSettings::ArrowsMaxMinutes);
    UpDown1->follow(*initial.intervalMinutes);
    UpDown1->setAssociate(eTime);
    CheckBox1 = place(new QCheckBox(QStringLiteral("隐蔽"), Panel1), "CheckBox1", 496, 16, 65, 17);
    CheckBox1->setChecked(*initial.hidden);
    CheckBox2 = place(new QCheckBox(QStringLiteral("培训频道"), Panel1), "CheckBox2", 568, 16, 97, 17);
    CheckBox2->setChecked(*initial.training);
    Label1 = place(new QLabel(QStringLiteral("用户名:"), Panel1), "Label1", 16, 48, 39, 13);
    eUser = place(new QLineEdit(Panel1), "eUser", 64, 46, 121, 21);
    Label2 = place(new QLabel(QStringLiteral("口令:"), Panel1), "Label2", 200, 48, 27, 13);
    ePassword = place(new QLineEdit(Panel1), "ePassword", 248, 46, 121, 21);
    ePassword->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the style would draw.
    ePassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    DateTimePicker1 = place(new TDateTimePicker(*initial.start, Panel1), "DateTimePicker1", 376, 48, 73, 21);
    DateTimePicker2 = place(new TDateTimePicker(*initial.end, Panel1), "DateTimePicker2", 464, 48, 73, 21);
    // The daily window reads "08:30 至 17:30"; the word takes no clicks (a click on it is one
    // on the panel).
    LabelTo = place(new QLabel(QStringLiteral("至"), Panel1), "LabelTo", 450, 48, 14, 21);
    LabelTo->setAlignment(Qt::AlignCenter);
    LabelTo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Right of the daily window: the tray menu, whose settings (刷新日, 随机浮动, the pauses,
    // the logins, 登录时启动, 出错时通知, 最近记录…) are so in reach before the window ever
    // goes to the tray.
    MenuButton = place(new QToolButton(Panel1), "MenuButton", 552, 46, 81, 23);
    MenuButton->setText(QStringLiteral("更多"));
    MenuButton->setToolTip(QStringLiteral("刷新日、随机浮动、暂停、登录和其他设置"));
    MenuButton->setPopupMode(QToolButton::InstantPopup);
    MenuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MenuButton->setEnabled(false); // until the menu is given
    // In the free space between the interval arrows and 隐蔽, as much as fits of it (the
    // whole in its tooltip); it takes no clicks, so a click on it is a click on the panel.
    StatusLabel = place(new FittedLabel(Panel1), "StatusLabel", 272, 19, 216, 13);
    StatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Information pane.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *paneLayout = new QVBoxLayout(Panel2);
    paneLayout->setContentsMargins(1, 1, 1, 1);
    WebBrowser1 = pane;
    WebBrowser1->setParent(Panel2);
    WebBrowser1->setObjectName(QStringLiteral("InformationPane"));
    paneLayout->addWidget(WebBrowser1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2, 1);

    setTabOrder(Button1, eUser);
    setTabOrder(eUser, ePassword);
    setTabOrder(ePassword, UpDown1);
    setTabOrder(UpDown1, eTime);
    setTabOrder(eTime, DateTimePicker1);
    setTabOrder(DateTimePicker1, DateTimePicker2);
    setTabOrder(DateTimePicker2, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, MenuButton);

    Timer1 = new TTimer(*TimeOfDay::intervalForMinutes(*initial.intervalMinutes), true, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    ApplicationEvents1 = new TApplicationEvents(this);
    ApplicationEvents1->setObjectName(QStringLiteral("ApplicationEvents1"));
    CoolTrayIcon1 = new TCoolTrayIcon(this);
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    CoolTrayIcon1->setMinimizeToTray(true);

    connect(Button1, &QPushButton::clicked, this, &TFMain::Button1Click);
    connect(Panel1, &TPanel::OnClick, this, &TFMain::Panel1Click);
    connect(Timer1, &TTimer::OnTimer, this, &TFMain::Timer1Timer);
    connect(eTime, &QLineEdit::textChanged, this, &TFMain::eTimeChange);
    const auto dailyWindowChange
        = [this] { Q_EMIT dailyWindowChanged(DateTimePicker1->time(), DateTimePicker2->time()); };
    connect(DateTimePicker1, &QTimeEdit::timeChanged, this, dailyWindowChange);
    connect(DateTimePicker2, &QTimeEdit::timeChanged, this, dailyWindowChange);
    connect(eTime, &QLineEdit::textChanged, this, &TFMain::rowChanged);
    connect(DateTimePicker1, &QTimeEdit::timeChanged, this, &TFMain::rowChanged);
    connect(DateTimePicker2, &QTimeEdit::timeChanged, this, &TFMain::rowChanged);
    connect(CheckBox1, &QCheckBox::toggled, this, &TFMain::rowChanged);
    connect(CheckBox2, &QCheckBox::toggled, this, &TFMain::rowChanged);
    connect(ePassword, &QLineEdit::textChanged, this, &TFMain::ePasswordChange);
    // Another user name is another account.
    connect(eUser, &QLineEdit::textChanged, this, [this] {
        if (!m_loadingSettings)
            Q_EMIT accountChanged();
    });
    eUser->installEventFilter(this);
    ePassword->installEventFilter(this);
    connect(CoolTrayIcon1, &TCoolTrayIcon::OnDblClick, this, &TFMain::CoolTrayIcon1DblClick);
    connect(ApplicationEvents1, &TApplicationEvents::OnException, this, &TFMain::ApplicationEvents1Exception);
    connect(WebBrowser1, &InformationPane::OnDocumentComplete, this, &TFMain::WebBrowser1DocumentComplete);

    setOuterGeometry(this, QRect(248, 149, 654, 219));
    connect(&m_storedPassword, &StoredPassword::opened, this, [this](const QString &password) {
        // The key came after start: the box fills, unless the user has typed meanwhile.
        if (!ePassword->text().isEmpty())
            return;
        m_loadingSettings = true;
        ePassword->setText(password);
        m_loadingSettings = false;
    });

    // Failures while loading the settings end the loading there, as in any handler.
    try {
        FormCreate();
    } catch (...) {
        m_loadingSettings = false;
        ApplicationEvents1Exception(std::current_exception());
    }
}

TFMain::~TFMain()
{
    // The pane's page goes before its profile.
    delete WebBrowser1;
    WebBrowser1 = nullptr;
    if (FMain == this)
        FMain = nullptr;
}

void TFMain::bringBack()
{
    if (CoolTrayIcon1->ownerAway()) {
        CoolTrayIcon1->restore();
        return;
    }
    raise();
    activateWindow();
}

void TFMain::startInTray(int trayWaitMs)
{
    CoolTrayIcon1->sendToTrayWhenReady(trayWaitMs);
}

ScheduleSettings TFMain::rowValues() const
{
    ScheduleSettings values;
    // The interval in effect, whatever the box holds right now (a value being typed, or
    // one the schedule cannot take): a start from the autostart entry runs on it.
    values.intervalMinutes = int(Timer1->Interval() / TimeOfDay::MinuteMs);
    values.start = DateTimePicker1->time();
    values.end = DateTimePicker2->time();
    values.hidden = CheckBox1->isChecked();
    values.training = CheckBox2->isChecked();
    return values;
}

void TFMain::startFrom(const ScheduleSettings &values)
{
    if (values.intervalMinutes) {
        // The box, as typing it would: the interval is armed once, also past the arrows'
        // range (0 too, below it).
        eTime->setText(QString::number(*values.intervalMinutes));
        UpDown1->follow(*values.intervalMinutes);
    }
    if (values.start)
        DateTimePicker1->setTime(*values.start);
    if (values.end)
        DateTimePicker2->setTime(*values.end);
    if (values.hidden)
        CheckBox1->setChecked(*values.hidden);
    if (values.training)
        CheckBox2->setChecked(*values.training);
}

QString TFMain::userText() const
{
    return eUser->text();
}

QString TFMain::passwordText() const
{
    return ePassword->text();
}

bool TFMain::trainingChannelChecked() const
{
    return CheckBox2->isChecked();
}

bool TFMain::hiddenChecked() const
{
    return CheckBox1->isChecked();
}

void TFMain::setVisible(bool visible)
{
    // The pane starts loading as the window is being shown, so that the page's renderer
    // starts while the window is still being mapped.
    const bool wasVisible = isVisible();
    if (visible && !wasVisible)
        FormShow();
    QWidget::setVisible(visible);
    if (visible != wasVisible)
        Q_EMIT shownChanged(visible);
    if (!visible && wasVisible) {
        // Nobody sees the pane in the tray, and it is loaded again on the next show: free
        // it, so that its renderer goes for as long as the window stays hidden.
        WebBrowser1->discard();
        if (Application *app = Application::instance())
            app->trimHeapSoon();
    }
}

void TFMain::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

bool TFMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Switching to another program is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (watched == eUser && left)
            eUserExit();
        else if (watched == ePassword)
            m_storedPassword.left(); // also when switching away: typing has ended
    }
    return QWidget::eventFilter(watched, event);
}

void TFMain::FormCreate()
{
    keepStoreToOwner();
    m_loadingSettings = true;
    // Each value on its own: one that cannot be read costs no other. A control character (a
    // NUL, a line break) is no part of a user name: such a value is never typed into a page.
    QString unreadable;
    const QString user = ProgramSettings::instance().value(Settings::UserName, {}, &unreadable);
    if (unreadable == QLatin1String("(not text)"))
        qCDebug(lcApp) << "the stored user name is not text; taken as none";
    else if (!unreadable.isEmpty())
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "TFMain", "the setting UserName holds a control character and cannot be read; the box stays empty");
    eUser->setText(user);
    // The key is asked for now, so that a keyring's unlock prompt comes at start and never
    // in the middle of typing.
    ePassword->setText(m_storedPassword.load());
    m_loadingSettings = false;
}

bool TFMain::passwordWithheld() const
{
    return m_storedPassword.withheld(ePassword->text());
}

void TFMain::showStatus(const QString &text)
{
    StatusLabel->setText(text);
}

bool TFMain::passwordUnreadable() const
{
    return passwordWithheld() && m_storedPassword.unreadable();
}

void TFMain::FormShow()
{
    WebBrowser1->Navigate(m_informationPage);
}

void TFMain::Button1Click()
{
    Q_EMIT refreshRequested(RunTrigger::Manual);
}

void TFMain::Timer1Timer()
{
    Q_EMIT timerTicked();
}

void TFMain::setMenuButtonMenu(QMenu *menu)
{
    MenuButton->setMenu(menu);
    MenuButton->setEnabled(menu != nullptr);
}

void TFMain::Panel1Click()
{
    Q_EMIT panelClicked();
}

void TFMain::eTimeChange()
{
    // A box that holds no interval the schedule can take leaves the interval as it was.
    const std::optional<int> minutes = WholeNumber::parse(eTime->text());
    if (!minutes)
        return;
    if (const std::optional<int> interval = TimeOfDay::intervalForMinutes(*minutes))
        Q_EMIT intervalChanged(*interval);
}

void TFMain::eUserExit()
{
    SaveSetting(Settings::UserName.key(), eUser->text());
}

void TFMain::ePasswordChange()
{
    if (m_loadingSettings)
        return;
    // Sealed and stored once typing pauses or the box is left: only the sealed form is
    // ever written.
    m_storedPassword.edited(ePassword->text());
    // A new password is worth a try, even right after the site refused the old one.
    Q_EMIT accountChanged();
}

void TFMain::CoolTrayIcon1DblClick()
{
    CoolTrayIcon1->restore();
}

void TFMain::ApplicationEvents1Exception(std::exception_ptr error)
{
    // Run-time errors are never shown: the failing handler has stopped, and that is all,
    // but the diagnostics say it.
    if (!lcApp().isDebugEnabled())
        return;
    QString what = QStringLiteral("an error of unknown kind");
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    qCDebug(lcApp).noquote() << QStringLiteral("a handler stopped on an error: %1").arg(what);
}

void TFMain::WebBrowser1DocumentComplete(const QUrl &)
{
    if (WebBrowser1->Busy())
        return;
    WebBrowser1->setBodyScroll(QStringLiteral("no"));
}
