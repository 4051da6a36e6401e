# Windows's files, by the library whose small interface each implements. The one list of
# them: the Windows build reads it here, and so does the syntax check that runs on Linux
# (scripts/check-windows, through the list the configure writes).
set(PLATFORM_COMMON_SOURCES
    PasswordVault_win.cpp # the per-user data-protection API (PasswordVault)
    SettingsStore_registry.cpp # the registry key (SettingsStore)
    StateFolder_win.cpp # %LOCALAPPDATA% (stateFolder)
    MessageWindow.h MessageWindow.cpp # a hidden top-level window for the system's messages
    WallClockWatch_win.cpp # WM_TIMECHANGE and the resume broadcast (WallClockWatch)
)
set(PLATFORM_DESKTOP_SOURCES
    HeapTrim_win.cpp # HeapCompact (HeapTrim)
    DesktopNotifier_tray.cpp # the tray icon's balloon (DesktopNotifier)
    TrayHost_win.cpp # the notification area (TrayHost)
)
set(PLATFORM_APP_SOURCES
    EngineHelpers_win.cpp # nothing to prepare (EngineHelpers)
)
set(PLATFORM_APPCORE_SOURCES
    RunKeyAutostart.h RunKeyAutostart.cpp # the per-user Run key (Autostart)
    SleepWatcher_win.cpp # WM_POWERBROADCAST (SleepWatcher)
    NetworkServiceWatcher_win.cpp # nothing leaves (NetworkServiceWatcher)
    InstancePlace_win.cpp # local application data and a named pipe (InstancePlace)
    TerminationWatcher_win.cpp # WM_QUERYENDSESSION, WM_ENDSESSION (TerminationWatcher)
)
