// An X session manager for tests, speaking the real session-management protocol (XSMP,
// through libSM and libICE) to one program at a time. It listens on an abstract local
// socket only, prints "SESSION_MANAGER=<address>" when it is ready, and then does what its
// standard input says, one word a line:
//   checkpoint  the session is saved and goes on (save-yourself, no shutdown)
//   logout      the session is about to end (save-yourself with shutdown)
//   cancel      the end is called off (shutdown-cancelled)
//   die         the session ends (die)
// and prints what the program does: "registered", "RestartStyleHint=N" (the restart
// hint it sets), "saved", "closed". It ends with its standard input.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

SmsConn g_client = nullptr;
std::vector<IceConn> g_connections;

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// No authentication: the socket is this user's alone, and the test's.
Bool allowHost(char *)
{
    return True;
}

Status registerClient(SmsConn conn, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id ? id : const_cast<char *>("1stand-in"));
    std::free(id);
    g_client = conn;
    say("registered");
    return status;
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool)
{
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
}

void saveYourselfPhase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

bool g_shutdown = false;

void saveYourselfDone(SmsConn conn, SmPointer, Bool)
{
    say("saved");
    // A checkpoint is complete here; a shutdown waits for the test's die or cancel.
    if (!g_shutdown)
        SmsSaveComplete(conn);
}

void closeConnection(SmsConn conn, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    if (conn == g_client)
        g_client = nullptr;
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    std::erase(g_connections, ice);
    say("closed");
}

void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i) {
        // Whether the program asks to be started again with the next session: a CARD8,
        // which Qt sends in the first byte of an int.
        const SmProp *property = properties[i];
        if (std::strcmp(property->name, SmRestartStyleHint) == 0 && property->num_vals == 1
            && property->vals[0].length >= 1)
            std::printf("%s=%d\n", SmRestartStyleHint, *static_cast<const unsigned char *>(property->vals[0].value));
        SmFreeProperty(properties[i]);
    }
    std::fflush(stdout);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

void command(const std::string &word)
{
    if (!g_client) {
        say("no client");
        return;
    }
    if (word == "checkpoint") {
        g_shutdown = false;
        SmsSaveYourself(g_client, SmSaveBoth, False, SmInteractStyleNone, False);
    } else if (word == "logout") {
        g_shutdown = true;
        SmsSaveYourself(g_client, SmSaveBoth, True, SmInteractStyleNone, False);
    } else if (word == "cancel") {
        g_shutdown = false;
        SmsShutdownCancelled(g_client);
    } else if (word == "die") {
        SmsDie(g_client);
    } else {
        say("unknown command");
        return;
    }
    IceFlush(SmsGetIceConnection(g_client));
}

} // namespace

int main()
{
    // A program that goes away is an ordinary event here, not a reason to end.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = {};
    if (!SmsInitialize("kestrova-tests", "1.0", newClient, nullptr, allowHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // The abstract local socket only: the network listeners are closed at once and never
    // named, and so is the one with a file in the shared /tmp/.ICE-unix, whose file goes
    // at once (nothing is left there, however this program ends).
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char *id = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(id, "local/", 6) == 0 && std::strstr(id, ":@")) {
            IceSetHostBasedAuthProc(listeners[i], allowHost);
            local.push_back(listeners[i]);
        } else {
            ::close(IceGetListenConnectionNumber(listeners[i]));
        }
        std::free(id);
    }
    ::unlink(("/tmp/.ICE-unix/" + std::to_string(::getpid())).c_str());
    if (local.empty()) {
        std::fprintf(stderr, "no local socket to listen on\n");
        return 1;
    }
    char *ids = IceComposeNetworkIdList(int(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", ids);
    std::fflush(stdout);
    std::free(ids);

    std::string line;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({ STDIN_FILENO, POLLIN, 0 });
        for (IceListenObj listener : local)
            fds.push_back({ IceGetListenConnectionNumber(listener), POLLIN, 0 });
        // The connections polled: those accepted or closed below are not among them.
        const std::vector<IceConn> polled = g_connections;
        for (IceConn conn : polled)
            fds.push_back({ IceConnectionNumber(conn), POLLIN, 0 });
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;

        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    command(line);
                    line.clear();
                } else {
                    line += buffer[i];
                }
            }
        }
        std::size_t at = 1;
        for (IceListenObj listener : local) {
            if (fds[at++].revents & POLLIN) {
                IceAcceptStatus status;
                IceConn conn = IceAcceptConnection(listener, &status);
                if (!conn)
                    continue;
                // The connection's own setup, to its end.
                IceConnectStatus state;
                while ((state = IceConnectionStatus(conn)) == IceConnectPending) {
                    if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError)
                        break;
                }
                if (state == IceConnectAccepted)
                    g_connections.push_back(conn);
                else
                    IceCloseConnection(conn);
            }
        }
        for (IceConn conn : polled) {
            if (!(fds[at++].revents & (POLLIN | POLLHUP)))
                continue;
            if (std::find(g_connections.begin(), g_connections.end(), conn) == g_connections.end())
                continue; // closed meanwhile
            if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) {
                IceSetShutdownNegotiation(conn, False);
                IceCloseConnection(conn);
                std::erase(g_connections, conn);
            }
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
