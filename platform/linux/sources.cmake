# Linux's files, by the library whose small interface each implements. The one list of
# them: the build reads it here, and nothing else names these files.
set(PLATFORM_COMMON_SOURCES
    PasswordVault_secret.cpp # the password's key in the Secret Service (PasswordVault)
    SettingsStore_ini.cpp # the INI file (SettingsStore)
    StateFolder_xdg.cpp # $XDG_STATE_HOME (stateFolder)
    WallClockWatch_timerfd.cpp # a CLOCK_REALTIME timerfd cancelled on every set (WallClockWatch)
)
set(PLATFORM_DESKTOP_SOURCES
    HeapTrim_glibc.cpp # malloc_trim (HeapTrim)
    DesktopNotifier_fdo.cpp # org.freedesktop.Notifications (DesktopNotifier)
    TrayHost_dbus.cpp # StatusNotifierItem hosts (TrayHost)
)
set(PLATFORM_APP_SOURCES
    EngineHelpers_linux.cpp # the font configuration warm-up for the engine's helpers (EngineHelpers)
)
set(PLATFORM_APPCORE_SOURCES
    XdgAutostart.h XdgAutostart.cpp # the XDG autostart entry (Autostart)
    SleepWatcher_logind.cpp # logind's PrepareForSleep (SleepWatcher)
    NetworkServiceWatcher_nm.cpp # NetworkManager's name on the system bus (NetworkServiceWatcher)
    InstancePlace_unix.cpp # the runtime folder, or a private one (InstancePlace)
    TerminationWatcher_unix.cpp # SIGTERM, SIGINT, SIGHUP (TerminationWatcher)
)
