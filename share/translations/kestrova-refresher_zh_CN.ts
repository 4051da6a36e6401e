<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>&apos;%1&apos; is not a number of runs</source>
        <translation>“%1”不是刷新次数</translation>
    </message>
    <message>
        <source>missing value after &apos;%1&apos;</source>
        <translation>“%1”后面缺少值</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an interval in minutes (0 to %2)</source>
        <translation>“%1”不是以分钟计的间隔（0 到 %2）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a list of days (1 is Monday, 7 Sunday; for example 1-5 or 1,3,5)</source>
        <translation>“%1”不是刷新日列表（1 是周一，7 是周日；例如 1-5 或 1,3,5）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a spread in percent (0 to %2)</source>
        <translation>“%1”不是浮动百分比（0 到 %2）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a time of day (HH:MM)</source>
        <translation>“%1”不是时间（时:分）</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数“%1”</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项“%1”</translation>
    </message>
    <message>
        <source>Start in the tray, without showing the window.</source>
        <translation>启动后进入托盘，不显示窗口。</translation>
    </message>
    <message>
        <source>MINUTES</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>Set the interval (0 to %1; 0 stops the schedule).</source>
        <translation>设置间隔（0 到 %1；0 停止定时刷新）。</translation>
    </message>
    <message>
        <source>HH:MM</source>
        <translation>时:分</translation>
    </message>
    <message>
        <source>Set the beginning of the daily window.</source>
        <translation>设置每日时段的开始。</translation>
    </message>
    <message>
        <source>Set the end of the daily window.</source>
        <translation>设置每日时段的结束。</translation>
    </message>
    <message>
        <source>Tick 隐蔽 (scheduled windows out of sight).</source>
        <translation>勾选“隐蔽”（定时刷新的窗口不出现在屏幕上）。</translation>
    </message>
    <message>
        <source>Tick 培训频道 (the training channel).</source>
        <translation>勾选“培训频道”。</translation>
    </message>
    <message>
        <source>LIST</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>Refresh on these days only (1 = Monday … 7 = Sunday: 1-5, 1,3,5).</source>
        <translation>只在这些日子刷新（1 = 周一 … 7 = 周日：1-5、1,3,5）。</translation>
    </message>
    <message>
        <source>PERCENT</source>
        <translation>百分比</translation>
    </message>
    <message>
        <source>Draw each wait within the interval ± PERCENT (0 to %1).</source>
        <translation>每次等待在间隔 ± 百分比内随机抽取（0 到 %1）。</translation>
    </message>
    <message>
        <source>Print the last N refresh runs (%1 by default) and exit.</source>
        <translation>列出最近 N 次刷新（默认 %1 次）后退出。</translation>
    </message>
    <message>
        <source>Run the web engine without its sandbox (needed as root).</source>
        <translation>关闭网页引擎的沙盒运行（以 root 身份运行时需要）。</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>显示本帮助后退出。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>显示版本后退出。</translation>
    </message>
    <message>
        <source>Usage: %1 [options]
Keeps one member&apos;s listing on Kestrova fresh at an interval.
</source>
        <translation>用法：%1 [选项]
按间隔刷新一位会员在 Kestrova 上的排名。
</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>What these options set is kept, as if set in the window, for later starts.
Qt&apos;s own options (-platform NAME …) are taken as in every Qt program. The web
engine&apos;s switches --disable-gpu, --remote-debugging-port=N, --proxy-server=… and
a few more are passed to it; any other goes after --webEngineArgs.
Diagnostics: QT_LOGGING_RULES=&quot;kestrova.*.debug=true&quot;. See kestrova-refresher(1).
</source>
        <translation>这些选项设置的值会像在窗口里设置一样保存下来，供以后启动使用。
Qt 自己的选项（-platform 名称 …）照常可用。网页引擎的开关 --disable-gpu、
--remote-debugging-port=N、--proxy-server=… 等少数几个会直接交给引擎；其他开关请写在 --webEngineArgs 之后。
诊断信息：QT_LOGGING_RULES=&quot;kestrova.*.debug=true&quot;。详见 kestrova-refresher(1)。
</translation>
    </message>
</context>
<context>
    <name>LoginGuard</name>
    <message>
        <source>the login budget cannot be kept across starts: %1 (%2)</source>
        <translation>登录计数无法保存到下次启动：%1（%2）</translation>
    </message>
    <message>
        <source>the login budget %1 cannot be read; automatic logins stay stopped until the user name or password changes, or 重试登录</source>
        <translation>无法读取登录次数记录 %1；自动登录保持停止，直到用户名或口令改动，或选“重试登录”</translation>
    </message>
</context>
<context>
    <name>OwnFile</name>
    <message>
        <source>%1 cannot be read (%2); %3</source>
        <translation>无法读取 %1（%2）；%3</translation>
    </message>
    <message>
        <source>moved aside to %1</source>
        <translation>已移到 %1</translation>
    </message>
    <message>
        <source>left where it is</source>
        <translation>留在原处</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>它大于 %1 字节</translation>
    </message>
    <message>
        <source>its folder cannot be made</source>
        <translation>无法建立它所在的文件夹</translation>
    </message>
</context>
<context>
    <name>RowStore</name>
    <message>
        <source>the setting %1=%2 cannot be read; %3 is taken instead</source>
        <translation>设置 %1=%2 无法读取，改用 %3</translation>
    </message>
    <message>
        <source>the setting %1=%2 cannot be read; refreshing is not paused</source>
        <translation>设置 %1=%2 无法读取，不暂停刷新</translation>
    </message>
</context>
<context>
    <name>RunJournal</name>
    <message>
        <source>the run history cannot be written: %1 (%2)</source>
        <translation>刷新记录无法写入：%1（%2）</translation>
    </message>
</context>
<context>
    <name>RunOutcome</name>
    <message>
        <source>Check the account on the site in a browser, then correct the user name or password in the main window</source>
        <translation>用浏览器在网站上核对账号，然后在主窗口改正用户名或口令</translation>
    </message>
    <message>
        <source>Unlock the desktop&apos;s keyring, or type the password into the main window again</source>
        <translation>解锁桌面的密钥环，或在主窗口重新输入口令</translation>
    </message>
    <message>
        <source>Fill in the user name and the password in the main window</source>
        <translation>在主窗口填写用户名和口令</translation>
    </message>
    <message>
        <source>Check the network and whether the site opens in a browser; if the site has moved, set its address as the README&apos;s section &quot;Configuration&quot; says</source>
        <translation>检查网络，并用浏览器看网站能否打开；网站换了地址时，按说明文档“配置”一节设置新地址</translation>
    </message>
    <message>
        <source>Try 手动 (manual refresh); the README&apos;s section &quot;Diagnostics&quot; tells how to see what happened</source>
        <translation>试一下“手动”；说明文档“诊断”一节介绍如何查看经过</translation>
    </message>
    <message>
        <source>Nothing to do: a refresh follows once the network is back</source>
        <translation>无需处理：网络恢复后会补做一次</translation>
    </message>
    <message>
        <source>refreshed</source>
        <translation>已刷新</translation>
    </message>
    <message>
        <source>login refused</source>
        <translation>登录被拒</translation>
    </message>
    <message>
        <source>password not available</source>
        <translation>口令未取到</translation>
    </message>
    <message>
        <source>account not filled in</source>
        <translation>未填写账号</translation>
    </message>
    <message>
        <source>site unreachable</source>
        <translation>网站打不开</translation>
    </message>
    <message>
        <source>no refresh function</source>
        <translation>页面无刷新功能</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>offline</source>
        <translation>网络未连接</translation>
    </message>
    <message>
        <source>Open the site in a browser to see what its page asks for (a password to change, a notice to confirm); if nothing, the site has changed its pages: look out for an update of this program</source>
        <translation>用浏览器打开网站，看页面要求做什么（修改密码、确认通知等）；若没有，说明网站改了页面，请留意本程序的更新</translation>
    </message>
    <message>
        <source>login lapsed</source>
        <translation>登录已失效</translation>
    </message>
    <message>
        <source>Nothing to do: the next run logs in again</source>
        <translation>无需处理：下次刷新会重新登录</translation>
    </message>
    <message>
        <source>refresh not taken</source>
        <translation>网站未受理刷新</translation>
    </message>
    <message>
        <source>Read the site&apos;s answer in 最近记录…; open the site in a browser to see what it asks for</source>
        <translation>在“最近记录…”中查看网站回复；用浏览器打开网站，看它要求做什么</translation>
    </message>
    <message>
        <source>refresh unanswered</source>
        <translation>刷新无回应</translation>
    </message>
    <message>
        <source>The refresh went out and the site did not answer in time; nothing to do unless it lasts</source>
        <translation>刷新已发出，网站未及时回复；若不是一直如此，无需处理</translation>
    </message>
    <message>
        <source>automatic logins stopped</source>
        <translation>自动登录已停止</translation>
    </message>
    <message>
        <source>Check the password, or log in once in the window (在窗口中登录… in the tray menu); 重试登录 sends one more login</source>
        <translation>请检查口令，或在窗口中登录一次（托盘菜单“在窗口中登录…”）；“重试登录”会再登录一次</translation>
    </message>
    <message>
        <source>site kept redirecting</source>
        <translation>网站反复跳转</translation>
    </message>
    <message>
        <source>Open the site in a browser; if it loops there too, the site is in trouble</source>
        <translation>用浏览器打开网站；若也反复跳转，是网站出了问题</translation>
    </message>
    <message>
        <source>login form pointed at another site</source>
        <translation>登录表单指向其他网站</translation>
    </message>
    <message>
        <source>Nothing was sent. The login page would have sent the account to another site: check the site&apos;s address in a browser before you log in there</source>
        <translation>什么也没有发出。登录页会把账号发往别的网站：请先用浏览器核对网站地址，再在那里登录</translation>
    </message>
    <message>
        <source>login form could not be sent</source>
        <translation>登录表单无法提交</translation>
    </message>
    <message>
        <source>The site&apos;s login form wants more than the user name and password (a captcha, a code): log in once in the window (在窗口中登录… in the tray menu)</source>
        <translation>网站的登录表单还要用户名和口令以外的内容（验证码等）：请在窗口中登录一次（托盘菜单“在窗口中登录…”）</translation>
    </message>
    <message>
        <source>request to another site stopped</source>
        <translation>已拦截发往他站的请求</translation>
    </message>
    <message>
        <source>While the account was in the site&apos;s page, the page tried to send to another site, and the program stopped it; log in once in the window (在窗口中登录… in the tray menu)</source>
        <translation>账号填在网站页面中时，该页面试图向其他网站发送内容，已被本程序拦截；请在窗口中登录一次（托盘菜单“在窗口中登录…”）</translation>
    </message>
    <message>
        <source>site address invalid</source>
        <translation>网站地址无效</translation>
    </message>
    <message>
        <source>Correct HRHost or MainHost in the settings file: a host name or IP address, an optional port (1-65535), optionally after http:// or https://, nothing else (the README&apos;s section &quot;Configuration&quot;)</source>
        <translation>请改正设置文件中的 HRHost 或 MainHost：主机名或 IP 地址，可带端口（1-65535），可在前面加 http:// 或 https://，不能有其他内容（见 README 的“Configuration”一节）</translation>
    </message>
    <message>
        <source>cut short</source>
        <translation>已中断</translation>
    </message>
    <message>
        <source>Nothing to do: the program ended before the run did</source>
        <translation>无需处理：刷新完成之前程序就结束了</translation>
    </message>
    <message>
        <source>the site wants a code typed by a person</source>
        <translation>网站要求输入验证码</translation>
    </message>
    <message>
        <source>Nothing was sent: the site&apos;s login page wants a code only a person can type (验证码); log in once in the window (在窗口中登录… in the tray menu), and later runs ride on that login</source>
        <translation>什么也没有发出：网站的登录页要求输入只有人才能填写的验证码；请在窗口中登录一次（托盘菜单“在窗口中登录…”），之后的刷新沿用这次登录</translation>
    </message>
    <message>
        <source>refresh refused though the login went through</source>
        <translation>登录后仍不受理刷新</translation>
    </message>
    <message>
        <source>The site took the login and still refuses the refresh: open the site&apos;s own page in a browser, or log in once in the window (在窗口中登录… in the tray menu); automatic logins wait until you act</source>
        <translation>网站接受了登录，却仍不受理刷新：请用浏览器打开网站自己的页面看看，或在窗口中登录一次（托盘菜单“在窗口中登录…”）；在你处理之前不再自动登录</translation>
    </message>
    <message>
        <source>stored password cannot be read</source>
        <translation>保存的口令无法读取</translation>
    </message>
    <message>
        <source>The stored password cannot be opened (the keyring holds no key for it, or another version stored it): type the password into the main window again</source>
        <translation>保存的口令打不开（密钥环里没有它的密钥，或是别的版本保存的）：请在主窗口重新输入口令</translation>
    </message>
    <message>
        <source>site sent the page to another program</source>
        <translation>网站转向其他程序</translation>
    </message>
    <message>
        <source>Nothing was opened. Open the site in a browser to see where its page goes (an e-mail address or an app&apos;s link instead of a page)</source>
        <translation>没有打开任何程序。请用浏览器打开网站，看看它的页面转到了哪里（一个电子邮件地址或某个应用的链接，而不是网页）</translation>
    </message>
</context>
<context>
    <name>RunTrigger</name>
    <message>
        <source>manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>scheduled</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>catch-up</source>
        <translation>补刷</translation>
    </message>
    <message>
        <source>login by hand</source>
        <translation>手动登录</translation>
    </message>
</context>
<context>
    <name>RunWords</name>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>site: %1</source>
        <translation>网站回复：%1</translation>
    </message>
    <message>
        <source>Last 24 hours: %1 refreshed, %2 failed</source>
        <translation>24小时内：%1 次刷新，%2 次失败</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>a later start cannot find this program: %1 (%2)</source>
        <translation>之后再启动本程序时将找不到它：%1（%2）</translation>
    </message>
</context>
<context>
    <name>SiteConfig</name>
    <message>
        <source>the setting %1=%2 is not a site address (a host name or IP address, an optional port 1-65535, optionally after http:// or https://, nothing else): nothing is opened on it</source>
        <translation>设置 %1=%2 不是网站地址（主机名或 IP 地址，可带端口 1-65535，可在前面加 http:// 或 https://，不能有其他内容）：不会打开它</translation>
    </message>
</context>
<context>
    <name>StoredPassword</name>
    <message>
        <source>the password could not be saved; it is tried again at the next change</source>
        <translation>口令未能保存；下次修改时会再试</translation>
    </message>
    <message>
        <source>the password an earlier version stored in the clear stays so until a keyring is there to seal it</source>
        <translation>早先版本以明文保存的口令仍为明文，直到有密钥环可以把它加密</translation>
    </message>
</context>
<context>
    <name>SysPublic</name>
    <message>
        <source>it is not a valid settings file</source>
        <translation>它不是有效的设置文件</translation>
    </message>
    <message>
        <source>it cannot be written</source>
        <translation>无法写入</translation>
    </message>
    <message>
        <source>the settings are not saved: %1 (%2); what was entered stays for this run only</source>
        <translation>设置未保存：%1（%2）；输入的内容只在本次运行中有效</translation>
    </message>
</context>
<context>
    <name>TFMain</name>
    <message>
        <source>the setting UserName holds a control character and cannot be read; the box stays empty</source>
        <translation>设置 UserName 含有控制字符，无法读取；用户名框保持为空</translation>
    </message>
</context>
<context>
    <name>TrayMenu</name>
    <message>
        <source>the setting Notify=%1 cannot be read; 1 (on) is taken instead</source>
        <translation>设置 Notify=%1 无法读取，改用 1（开）</translation>
    </message>
</context>
<context>
    <name>TrayStatus</name>
    <message>
        <source>Kestrova ranking: %1</source>
        <translation>Kestrova排名：%1</translation>
    </message>
    <message>
        <source>%1.</source>
        <translation>%1。</translation>
    </message>
    <message>
        <source>Automatic logins have stopped: check the password, or log in once in the window (在窗口中登录…)</source>
        <translation>自动登录已停止：请检查口令，或在窗口中登录一次（在窗口中登录…）</translation>
    </message>
    <message>
        <source>%1. %2.</source>
        <translation>%1。%2。</translation>
    </message>
    <message numerus="yes">
        <source>Automatic logins are tried %n more time(s), then they stop</source>
        <translation>
            <numerusform>自动登录再试 %n 次后停止</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, or log in once in the window (在窗口中登录…)</source>
        <translation>%1，或在窗口中登录一次（在窗口中登录…）</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Try &apos;kestrova-refresher --help&apos;.</source>
        <translation>请运行“kestrova-refresher --help”查看用法。</translation>
    </message>
    <message>
        <source>the web engine does not run as root with its sandbox on.
Run the program as your own user, or as root with the sandbox off:
    kestrova-refresher --no-sandbox</source>
        <translation>网页引擎不能以 root 身份在开启沙盒时运行。
请以你自己的用户身份运行本程序，或以 root 身份关闭沙盒运行：
    kestrova-refresher --no-sandbox</translation>
    </message>
</context>
</TS>
